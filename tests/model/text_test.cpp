#include "model/text.h"

#include <gtest/gtest.h>

namespace tallywren {
namespace {

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"  Print  ", "Print"},
      {"\t\n\v\f\rPrint\r\n", "Print"},
      {"\xC2\xA0Print\xC2\xA0", "Print"},                  // U+00A0
      {"\xE3\x80\x80Print\xE3\x80\x80", "Print"},          // U+3000
      {"\xE2\x80\xA8Print\xE2\x80\xA9", "Print"},          // U+2028, U+2029
      {"\xC2\x85Print\xC2\x85", "Print"},                  // U+0085
      {"\xE1\x9A\x80\xE2\x80\x8APrint\xE2\x80\xAF\xE2\x81\x9F", "Print"},  // U+1680 U+200A / U+202F U+205F
      {" \xC2\xA0\xE3\x80\x80 \xE2\x80\x80", ""},
      {"Top \xC2\xA0\xE3\x80\x80up", "Top \xC2\xA0\xE3\x80\x80up"},  // inside stays
      {"\xE2\x80\x8BPrint", "\xE2\x80\x8BPrint"},                    // U+200B is not white space
      {"caf\xC3\xA9 ", "caf\xC3\xA9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trimSpace(c.text), c.trimmed) << c.text;
}

TEST(TrimSpace, KeepsBytesThatAreNotWellFormedWhiteSpace) {
  const std::string_view cases[] = {
      "\x85",              // lone continuation byte with the value of U+0085
      "\xA0",              // lone continuation byte with the value of U+00A0
      "\xA0Print\x85",
      "\xC0\xA0",          // overlong space
      "\xC1\x85",          // overlong
      "\xE0\x80\xA0",      // overlong space
      "\xE0\x82\x85",      // overlong U+0085
      "\xE0\x82\xA0",      // overlong U+00A0
      "\xF0\x80\x80\xA0",  // overlong space, four bytes
      "\xE3\x80",          // U+3000 cut short
  };
  for (std::string_view text : cases) {
    EXPECT_EQ(trimSpace(text), text) << ::testing::PrintToString(std::string(text));
    EXPECT_FALSE(isBlank(text));
  }
}

TEST(IsBlank, IsTrueOnlyForWhiteSpace) {
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank("   "));
  EXPECT_TRUE(isBlank("\xC2\xA0\xE3\x80\x80\t"));
  EXPECT_FALSE(isBlank(" x "));
  EXPECT_FALSE(isBlank("\xC2"));
}

TEST(ToLowerAscii, LowersOnlyAsciiLetters) {
  EXPECT_EQ(toLowerAscii("Top UP 9-Z@[`"), "top up 9-z@[`");
  EXPECT_EQ(toLowerAscii("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // É stays
}

TEST(IsAsciiDigits, TakesOnlyPlainDigits) {
  for (const char* digits : {"0", "4711", "00012"}) EXPECT_TRUE(isAsciiDigits(digits)) << digits;
  for (const char* other : {"", " 12", "12\n", "+12", "-1", "1.5", "0x1F", "\xD9\xA3"})
    EXPECT_FALSE(isAsciiDigits(other)) << other;
}

}  // namespace
}  // namespace tallywren
