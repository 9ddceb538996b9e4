/*
 * Reads and writes JSON text. Before either parse, repairJsonText copies the input in runs,
 * replacing bytes outside well-formed UTF-8 and escapes of unpaired surrogates inside strings with
 * U+FFFD; it tracks whether the scan is inside a string so only string escapes are examined.
 * Writing walks the value tree itself rather than using Boost's serializer, so strings get the
 * extra escapes and indented output gets line breaks; numbers, booleans and null still go through
 * json::serialize.
 */
#include "model/json_text.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/stream_parser.hpp>
#include <optional>

#include "model/utf8.h"

namespace tallywren {
namespace {

namespace json = boost::json;

// Four hex digits of either case at `at`, e.g. "00e9" gives 233; nothing if fewer than four bytes
// remain or one is not a hex digit.
std::optional<unsigned> hexQuad(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = at; i < at + 4; ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

// The code unit of a "\uXXXX" escape at `at`, if there is one.
std::optional<unsigned> unicodeEscape(std::string_view text, size_t at) {
  if (at + 2 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  return hexQuad(text, at + 2);
}

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// How many bytes of an escape inside a string start at `at`, and what they
// become: a surrogate pair stays, a lone surrogate becomes \ufffd, anything
// else is copied for the parser to judge.
size_t copyEscape(std::string_view text, size_t at, std::string& out) {
  // A high surrogate directly followed by an escaped low surrogate is kept as its whole 12 bytes;
  // any other surrogate escape is replaced and consumes only its own 6 bytes, so an escape after
  // it is judged on its own.
  if (std::optional<unsigned> unit = unicodeEscape(text, at); unit && isSurrogate(*unit)) {
    std::optional<unsigned> next = unicodeEscape(text, at + 6);
    if (isHighSurrogate(*unit) && next && *next >= 0xDC00 && *next <= 0xDFFF) {
      out.append(text.substr(at, 12));
      return 12;
    }
    out.append("\\ufffd");
    return 6;
  }
  // Any other escape copies the backslash with its next byte, so an escaped quote never ends the
  // string in repairJsonText's scan; a backslash at the very end copies one byte.
  size_t length = at + 1 < text.size() ? 2 : 1;
  out.append(text.substr(at, length));
  return length;
}

// Whether the character at the start of `rest` goes into a JSON string as
// it is; `length` is set to its length (1 for a byte that is not UTF-8).
bool standsAsItIs(std::string_view rest, size_t& length) {
  unsigned char c = static_cast<unsigned char>(rest[0]);
  if (c < 0x80) {
    length = 1;
    return c >= 0x20 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  }
  length = utf8SequenceLength(rest);
  if (length == 0) {
    length = 1;
    return false;
  }
  std::string_view sequence = rest.substr(0, length);
  return sequence != "\xE2\x80\xA8" && sequence != "\xE2\x80\xA9";
}

// The escape for a character that does not stand as it is.
void appendEscape(std::string& out, std::string_view character) {
  static const char digits[] = "0123456789abcdef";
  unsigned char c = static_cast<unsigned char>(character[0]);
  if (character == "\xE2\x80\xA8") out += "\\u2028";
  else if (character == "\xE2\x80\xA9") out += "\\u2029";
  else if (c >= 0x80) out += "\\ufffd";
  else if (c == '"') out += "\\\"";
  else if (c == '\\') out += "\\\\";
  else if (c == '\n') out += "\\n";
  else if (c == '\r') out += "\\r";
  else if (c == '\t') out += "\\t";
  else out += {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0xF]};
}

// Characters that stand as they are are copied in runs, not one by one.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t run = 0;
  for (size_t i = 0, length = 0; i < text.size(); i += length) {
    // standsAsItIs sets `length`, so i steps over a whole UTF-8 sequence; `run` marks the first
    // byte not yet copied.
    if (standsAsItIs(text.substr(i), length)) continue;
    out.append(text.substr(run, i - run));
    appendEscape(out, text.substr(i, length));
    run = i + length;
  }
  out.append(text.substr(run));
  out += '"';
}

void newLine(std::string& out, JsonLayout layout, int depth) {
  if (layout == JsonLayout::compact) return;
  out += '\n';
  // Indented output starts each member or element on its own line, two spaces per depth level.
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

void appendValue(std::string& out, const json::value& value, JsonLayout layout, int depth) {
  switch (value.kind()) {
    case json::kind::string: appendJsonString(out, value.get_string()); return;
    case json::kind::object: {
      const json::object& object = value.get_object();
      out += '{';
      bool first = true;
      for (const auto& member : object) {
        if (!first) out += ',';
        first = false;
        newLine(out, layout, depth + 1);
        appendJsonString(out, member.key());
        out += layout == JsonLayout::compact ? ":" : ": ";
        appendValue(out, member.value(), layout, depth + 1);
      }
      // Empty objects and arrays stay {} and [] with no line break inside.
      if (!object.empty()) newLine(out, layout, depth);
      out += '}';
      return;
    }
    case json::kind::array: {
      const json::array& array = value.get_array();
      out += '[';
      for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0) out += ',';
        newLine(out, layout, depth + 1);
        appendValue(out, array[i], layout, depth + 1);
      }
      if (!array.empty()) newLine(out, layout, depth);
      out += ']';
      return;
    }
    default: out += json::serialize(value); return;
  }
}

}  // namespace

json::parse_options jsonParseOptions() {
  json::parse_options options;
  options.max_depth = 512;
  return options;
}

std::string repairJsonText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t run = 0;  // start of the bytes that are copied as they are, in one go
  bool inString = false;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A valid multibyte sequence joins the pending run; an invalid byte is replaced on its own and
    // the scan resumes at the next byte, which may start a valid sequence.
    if (c >= 0x80) {
      size_t length = utf8SequenceLength(text.substr(i));
      if (length > 0) {
        i += length;
        continue;
      }
      out.append(text.substr(run, i - run));
      out.append(kReplacementCharacter);
      run = ++i;
    } else if (inString && c == '\\') {
      out.append(text.substr(run, i - run));
      i += copyEscape(text, i, out);
      run = i;
    } else {
      // Only unescaped quotes reach here, since escapes inside strings are consumed by copyEscape;
      // a backslash outside a string is left for the parser to reject.
      if (c == '"') inString = !inString;
      ++i;
    }
  }
  out.append(text.substr(run));
  return out;
}

std::expected<json::value, std::string> parseJsonText(std::string_view text, const json::storage_ptr& storage) {
  json::error_code error;
  json::value value = json::parse(repairJsonText(text), error, storage, jsonParseOptions());
  if (error) return std::unexpected("invalid JSON: " + error.message());
  return value;
}

std::optional<json::value> parseFirstJsonValue(std::string_view text) {
  std::string repaired = repairJsonText(text);
  json::stream_parser parser({}, jsonParseOptions());
  json::error_code error;
  // write_some stops at the end of the first complete value and leaves the rest unconsumed, so
  // whatever follows it is ignored rather than an error.
  parser.write_some(repaired.data(), repaired.size(), error);
  if (error || !parser.done()) return std::nullopt;
  return parser.release();
}

std::string writeJsonText(const json::value& value, JsonLayout layout) {
  std::string out;
  appendValue(out, value, layout, 0);
  return out;
}

}  // namespace tallywren
