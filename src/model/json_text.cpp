#include "model/json_text.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/stream_parser.hpp>
#include <optional>

#include "model/utf8.h"

namespace tallywren {
namespace {

namespace json = boost::json;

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
  if (std::optional<unsigned> unit = unicodeEscape(text, at); unit && isSurrogate(*unit)) {
    std::optional<unsigned> next = unicodeEscape(text, at + 6);
    if (isHighSurrogate(*unit) && next && *next >= 0xDC00 && *next <= 0xDFFF) {
      out.append(text.substr(at, 12));
      return 12;
    }
    out.append("\\ufffd");
    return 6;
  }
  size_t length = at + 1 < text.size() ? 2 : 1;
  out.append(text.substr(at, length));
  return length;
}

void appendEscaped(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  out += "\\u00";
  out += digits[c >> 4];
  out += digits[c & 0xF];
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t length = utf8SequenceLength(text.substr(i));
      std::string_view sequence = text.substr(i, length);
      if (length == 0) out += "\\ufffd";
      else if (sequence == "\xE2\x80\xA8") out += "\\u2028";
      else if (sequence == "\xE2\x80\xA9") out += "\\u2029";
      else out.append(sequence);
      i += length == 0 ? 1 : length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<':
      case '>':
      case '&': appendEscaped(out, c); break;
      default:
        if (c < 0x20) appendEscaped(out, c);
        else out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
}

void newLine(std::string& out, JsonLayout layout, int depth) {
  if (layout == JsonLayout::compact) return;
  out += '\n';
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
  bool inString = false;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t length = utf8SequenceLength(text.substr(i));
      if (length == 0) out.append(kReplacementCharacter);
      else out.append(text.substr(i, length));
      i += length == 0 ? 1 : length;
    } else if (inString && c == '\\') {
      i += copyEscape(text, i, out);
    } else {
      if (c == '"') inString = !inString;
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

std::expected<json::value, std::string> parseJsonText(std::string_view text) {
  json::error_code error;
  json::value value = json::parse(repairJsonText(text), error, {}, jsonParseOptions());
  if (error) return std::unexpected("invalid JSON: " + error.message());
  return value;
}

std::optional<json::value> parseFirstJsonValue(std::string_view text) {
  std::string repaired = repairJsonText(text);
  json::stream_parser parser({}, jsonParseOptions());
  json::error_code error;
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
