/*
 * Tests writeJsonText and parseJsonText, the text layer over Boost.JSON values. The writer keeps
 * insertion order. It indents two spaces per level or writes compact text with no spaces, escapes
 * characters that matter in HTML and script, and replaces invalid UTF-8. The parser takes exactly
 * one strict JSON value, with white space around it allowed. It reads bad bytes and lone surrogate
 * escapes as the replacement character. Round trips check that every string written reads back
 * equal.
 */
#include "model/json_text.h"

#include <gtest/gtest.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/string.hpp>
#include <string>

namespace tallywren {
namespace {

namespace json = boost::json;

// The string a JSON text holding one string reads as.
std::string parsedString(std::string_view text) {
  auto value = parseJsonText(text);
  // Errors and non-strings come back as marker text, so a mismatch shows in the failure message
  // instead of stopping the test.
  if (!value) return "<error: " + value.error() + ">";
  if (!value->is_string()) return "<not a string>";
  return std::string(value->get_string());
}

// The keys are inserted as zeta, alpha, empty, none, mid, which is not sorted, so the expected
// text also shows that insertion order is kept; nesting, null and empty containers are covered
// too.
json::value sample() {
  json::object inner;
  inner["c"] = "x";
  json::object object;
  object["zeta"] = 1;
  object["alpha"] = json::array{true, nullptr, inner};
  object["empty"] = json::object();
  object["none"] = json::array();
  object["mid"] = -2;
  return object;
}

TEST(WriteJsonText, IndentsTwoSpacesPerLevelWithoutFinalLineEnd) {
  EXPECT_EQ(writeJsonText(sample(), JsonLayout::indented),
            "{\n"
            "  \"zeta\": 1,\n"
            "  \"alpha\": [\n"
            "    true,\n"
            "    null,\n"
            "    {\n"
            "      \"c\": \"x\"\n"
            "    }\n"
            "  ],\n"
            "  \"empty\": {},\n"
            "  \"none\": [],\n"
            "  \"mid\": -2\n"
            "}");
}

TEST(WriteJsonText, CompactHasNoSpaces) {
  EXPECT_EQ(writeJsonText(sample(), JsonLayout::compact),
            R"({"zeta":1,"alpha":[true,null,{"c":"x"}],"empty":{},"none":[],"mid":-2})");
  // Empty containers stay on one line even in the indented layout.
  EXPECT_EQ(writeJsonText(json::object(), JsonLayout::indented), "{}");
  EXPECT_EQ(writeJsonText(json::array(), JsonLayout::indented), "[]");
  EXPECT_EQ(writeJsonText(json::value(45), JsonLayout::indented), "45");
  EXPECT_EQ(writeJsonText(json::value(false), JsonLayout::compact), "false");
}

TEST(WriteJsonText, EscapesStringsForHtmlAndScript) {
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"<b>&amp;</b>", R"("\u003cb\u003e\u0026amp;\u003c/b\u003e")"},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", R"("a\u2028b\u2029")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string_view("\x00\x01\x08\x0C\x1F", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 /", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 /\""},  // well-formed text stays
      {"a\xFF" "b", R"("a\ufffdb")"},
      {"a\xC3", R"("a\ufffd")"},                  // cut-off sequence
      {"\xC0\xAF", R"("\ufffd\ufffd")"},          // overlong
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // encoded surrogate
  };
  for (const auto& c : cases) {
    json::value value = json::string(c.text);
    EXPECT_EQ(writeJsonText(value, JsonLayout::compact), c.written) << c.written;
  }

  json::object object;
  object["<&>"] = "x";
  // Keys are escaped the same way as values.
  EXPECT_EQ(writeJsonText(object, JsonLayout::compact), R"({"\u003c\u0026\u003e":"x"})");
}

TEST(WriteJsonText, StringsReadBackUnchanged) {
  // Every ASCII byte, NUL and controls included, must survive write then parse in both layouts,
  // both as a key and as a value.
  std::string everyAscii;
  for (int c = 0; c < 0x80; ++c) everyAscii += static_cast<char>(c);
  const std::string cases[] = {
      everyAscii,
      "<script>alert('&')</script>",
      "\xE2\x80\xA8\xE2\x80\xA9\xC2\x85\xC2\xA0",
      "\xF0\x9F\x98\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
      R"(\ud800 \u0041 \" \\)",
      "",
  };
  for (const std::string& text : cases) {
    for (JsonLayout layout : {JsonLayout::compact, JsonLayout::indented}) {
      json::object object;
      object[text] = text;
      auto parsed = parseJsonText(writeJsonText(object, layout));
      ASSERT_TRUE(parsed) << parsed.error();
      EXPECT_EQ(*parsed, json::value(object)) << text;
    }
  }
}

TEST(ParseJsonText, TakesExactlyOneValue) {
  // White space before and after the single value is allowed.
  auto value = parseJsonText(" \n\t{\"a\": [1, \"b\"]}\r\n ");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(*value, json::parse(R"({"a":[1,"b"]})"));

  // Refused: two values, nothing, an unclosed object, trailing text, trailing commas, comments and
  // single quotes.
  for (std::string_view text : {"1 2", "", "   ", "{", "{} {}", "{}x", "[1,]", "{\"a\":1,}", "// x\n{}", "'a'"})
    EXPECT_FALSE(parseJsonText(text)) << text;
}

TEST(ParseJsonText, BadBytesInStringsReadAsReplacementCharacter) {
  const struct {
    std::string_view text;
    std::string_view read;
  } cases[] = {
      {"\"a\xFF" "b\"", "a\xEF\xBF\xBD" "b"},
      {"\"\x85\xA0\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"a\xC3\"", "a\xEF\xBF\xBD"},
      {"\"\xC0\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
  };
  // Each invalid or cut-off byte reads as one replacement character; valid UTF-8 passes as it is.
  for (const auto& c : cases) EXPECT_EQ(parsedString(c.text), c.read) << c.text;
}

TEST(ParseJsonText, LoneSurrogateEscapesReadAsReplacementCharacter) {
  const struct {
    std::string_view text;
    std::string_view read;
  } cases[] = {
      {R"("\ud800")", "\xEF\xBF\xBD"},
      {R"("\udc00")", "\xEF\xBF\xBD"},
      {R"("\ud800x")", "\xEF\xBF\xBDx"},
      {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\ud800\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\"\ud800")", "\"\xEF\xBF\xBD"},
      {R"("\\\ud800")", "\\\xEF\xBF\xBD"},
      {R"("\\ud800")", "\\ud800"},  // an escaped backslash, then plain text
  };
  for (const auto& c : cases) EXPECT_EQ(parsedString(c.text), c.read) << c.text;

  // Quotes inside strings must not make later strings look like the outside.
  auto value = parseJsonText(R"({"\"": "\\", "\ud800k": ["\"", "\udfff"]})");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(value->at("\"").as_string(), "\\");
  // The lone surrogate in the key is replaced too, so the key is looked up as the replacement
  // character followed by k.
  const json::array& list = value->at("\xEF\xBF\xBDk").as_array();
  EXPECT_EQ(list.at(1).as_string(), "\xEF\xBF\xBD");
}

TEST(ParseJsonText, DeepNestingParses) {
  // 300 levels of arrays and of objects must parse and write back byte for byte.
  const size_t depth = 300;
  std::string arrays = std::string(depth, '[') + std::string(depth, ']');
  auto value = parseJsonText(arrays);
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(writeJsonText(*value, JsonLayout::compact), arrays);

  std::string objects;
  for (size_t i = 0; i < depth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(depth, '}');
  value = parseJsonText(objects);
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(writeJsonText(*value, JsonLayout::compact), objects);
}

}  // namespace
}  // namespace tallywren
