#include "model/text.h"

#include <algorithm>

namespace tallywren {
namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the well-formed UTF-8 sequence of `length` bytes at
// `bytes`, or U+FFFD when it is not one; white space is all that is asked.
char32_t decodeAt(std::string_view bytes, size_t length) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (length == 1) return b(0) < 0x80 ? b(0) : 0xFFFD;
  for (size_t i = 1; i < length; ++i)
    if (!isContinuation(b(i))) return 0xFFFD;
  char32_t c = 0xFFFD;
  if (length == 2 && (b(0) & 0xE0) == 0xC0) {
    c = (char32_t(b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (c < 0x80) return 0xFFFD;  // overlong
  } else if (length == 3 && (b(0) & 0xF0) == 0xE0) {
    c = (char32_t(b(0) & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if (c < 0x800) return 0xFFFD;  // overlong
  }
  return c;
}

// Length of the white-space character that starts `text`, or 0.
size_t leadingSpaceLength(std::string_view text) {
  for (size_t length = 1; length <= 3 && length <= text.size(); ++length)
    if (isWhiteSpace(decodeAt(text.substr(0, length), length))) return length;
  return 0;
}

// Length of the white-space character that ends `text`, or 0.
size_t trailingSpaceLength(std::string_view text) {
  for (size_t length = 1; length <= 3 && length <= text.size(); ++length)
    if (isWhiteSpace(decodeAt(text.substr(text.size() - length), length))) return length;
  return 0;
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  while (size_t length = leadingSpaceLength(text)) text.remove_prefix(length);
  while (size_t length = trailingSpaceLength(text)) text.remove_suffix(length);
  return text;
}

std::string toLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool isAsciiDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace tallywren
