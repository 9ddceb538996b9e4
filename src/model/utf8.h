// UTF-8 well-formedness, as the JSON reader and writer need it.
#pragma once

#include <string_view>

namespace tallywren {

// Length of the well-formed UTF-8 sequence at the start of `bytes`
// (1 for ASCII), or 0 when the first byte does not start one.
size_t utf8SequenceLength(std::string_view bytes);

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace tallywren
