// Small text helpers shared by the settings checks and the launchers.
#pragma once

#include <string>
#include <string_view>

namespace tallywren {

// `text` without Unicode white space (U+0009-U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at either end.
std::string_view trimSpace(std::string_view text);

inline bool isBlank(std::string_view text) { return trimSpace(text).empty(); }

std::string toLowerAscii(std::string_view text);

// At least one character, and only the ASCII digits 0-9: no sign, space or
// other digits.
bool isAsciiDigits(std::string_view text);

}  // namespace tallywren
