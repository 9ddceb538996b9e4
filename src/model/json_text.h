// JSON text: reading it leniently about bad characters, and writing it in the
// form of the program's files and answers.
#pragma once

#include <boost/json/parse_options.hpp>
#include <boost/json/value.hpp>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tallywren {

// Options for every parse: nesting deeper than Boost's default of 32 is
// accepted, up to a depth that still bounds memory.
boost::json::parse_options jsonParseOptions();

// Replaces every byte that is not part of well-formed UTF-8, and every
// string escape of a lone UTF-16 surrogate, by U+FFFD, so that such text
// reads as the replacement character instead of failing.
std::string repairJsonText(std::string_view text);

// Exactly one JSON value with nothing but white space around it, its memory
// from `storage`.
std::expected<boost::json::value, std::string> parseJsonText(std::string_view text,
                                                             const boost::json::storage_ptr& storage = {});

// The first JSON value at the start of `text` (repaired as above), whatever
// follows it; nothing when the text does not start with a whole value.
std::optional<boost::json::value> parseFirstJsonValue(std::string_view text);

enum class JsonLayout { compact, indented };

// Compact, or indented by two spaces with one member per line; no line end
// at the end. Object members keep their order. In strings <, >, &, U+2028
// and U+2029 are escaped so the text is safe inside HTML and script.
std::string writeJsonText(const boost::json::value& value, JsonLayout layout);

}  // namespace tallywren
