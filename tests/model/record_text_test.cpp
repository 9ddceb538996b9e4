/*
 * Tests the text form of records. readRecordText decodes exactly one JSON value over the fields a
 * Config or State already holds, and it applies nothing when the text is anything else. recordText
 * writes fields two-space indented in a fixed order. The text reads back equal, including escaped
 * URL characters, invalid input bytes and records well past a page.
 */
#include "model/record_text.h"

#include <gtest/gtest.h>

#include <string>

#include "model/json_text.h"

namespace tallywren {
namespace {

// Differs from the defaults in strings that need escaping, the school, a number, a flag and one
// schedule day, so round trips cover each kind of field.
Config customConfig() {
  Config cfg = defaultConfig();
  cfg.CheckinURL = "https://course.example/lesson?id=1&topic=<2>";
  cfg.Option1URL = "https://a.example/\"quoted\"\\";
  cfg.SchoolProvider = "cot";
  cfg.ReminderMinutes = 30;
  cfg.OnboardingComplete = true;
  cfg.WeeklySchedule[4] = {"Friday", true, "08:00", "13:00"};
  return cfg;
}

TEST(ReadRecordText, AppliesNothingUnlessTheTextIsOneValue) {
  // Each case is cut short, has trailing text, holds two values, ends with a trailing comma or is
  // empty, so none may change the config.
  const char* cases[] = {
      R"({"reminderMinutes": 10, "loginUrl": "https://cut)",
      R"({"reminderMinutes": 10, "loginUrl": "https://x.example/"} trailing)",
      R"({"reminderMinutes": 10} {"cooldownMinutes": 5})",
      R"({"reminderMinutes": 10,})",
      "",
  };
  for (const char* text : cases) {
    Config cfg = defaultConfig();
    EXPECT_FALSE(readRecordText(text, cfg)) << text;
    EXPECT_EQ(cfg, defaultConfig()) << text;
  }

  State state;
  EXPECT_FALSE(readRecordText(R"({"doneDate": "2024-05-06")", state));
  EXPECT_EQ(state, State{});
}

TEST(ReadRecordText, DecodesOverCurrentValues) {
  Config cfg = customConfig();
  EXPECT_TRUE(readRecordText(" {}\n", cfg));
  EXPECT_EQ(cfg, customConfig());

  // Unknown keys are ignored and only cooldownMinutes changes; fields absent from the text keep
  // their current values, as the empty object above shows.
  EXPECT_TRUE(readRecordText(R"({"cooldownMinutes": 90, "Unknown": 1})", cfg));
  Config expected = customConfig();
  expected.CooldownMinutes = 90;
  EXPECT_EQ(cfg, expected);
}

TEST(ReadRecordText, NumberThatIsNotAnIntegerLiteralKeepsTheField) {
  // A decimal point, a quoted string and an exponent all fail for an integer field. The error
  // names reminderMinutes, that field keeps its default of 45, and cooldownMinutes after it is
  // still set to 90.
  for (const char* reminder : {"30.0", "\"30\"", "3e1"}) {
    Config cfg = defaultConfig();
    auto result = readRecordText(std::string(R"({"reminderMinutes": )") + reminder + R"(, "cooldownMinutes": 90})", cfg);
    ASSERT_FALSE(result) << reminder;
    EXPECT_NE(result.error().find("reminderMinutes"), std::string::npos) << result.error();
    EXPECT_EQ(cfg.ReminderMinutes, 45) << reminder;
    EXPECT_EQ(cfg.CooldownMinutes, 90) << reminder;
  }
}

TEST(ReadRecordText, BadBytesReadAsReplacementAndWriteBackCleanly) {
  Config cfg = defaultConfig();
  // Invalid raw bytes and an unpaired surrogate escape must decode without error, read as
  // replacement characters that recordText then writes as valid JSON.
  ASSERT_TRUE(readRecordText("{\"option1Name\": \"Lab \xFF\xC3 1\", \"tool1Name\": \"\\ud800x\"}", cfg));
  EXPECT_EQ(cfg.Option1Name, "Lab \xEF\xBF\xBD\xEF\xBF\xBD 1");
  EXPECT_EQ(cfg.Tool1Name, "\xEF\xBF\xBDx");

  std::string text = recordText(cfg);
  EXPECT_TRUE(parseJsonText(text));
  Config again;
  ASSERT_TRUE(readRecordText(text, again));
  EXPECT_EQ(again, cfg);
}

TEST(RecordText, IsIndentedWithFieldsInOrderAndNoFinalLineEnd) {
  EXPECT_EQ(recordText(State{"2024-05-06", "", "2024-05-05"}),
            "{\n"
            "  \"doneDate\": \"2024-05-06\",\n"
            "  \"checkoutDate\": \"\",\n"
            "  \"scheduledCheckoutReminderDate\": \"2024-05-05\"\n"
            "}");

  std::string text = recordText(defaultConfig());
  EXPECT_TRUE(text.starts_with("{\n  \"loginUrl\": \"https://")) << text;
  EXPECT_NE(text.find("\n  \"reminderMinutes\": 45,\n  \"backgroundEnabled\": true,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"weeklySchedule\": [\n    {\n      \"day\": \"Monday\",\n      \"enabled\": false,\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\n    }\n  ]\n}")) << text;
}

TEST(RecordText, RecordsReadBackEqual) {
  Config cfg = customConfig();
  std::string text = recordText(cfg);
  EXPECT_NE(text.find(R"(lesson?id=1\u0026topic=\u003c2\u003e)"), std::string::npos) << text;
  EXPECT_EQ(text.find('&'), std::string::npos) << text;
  Config back;
  ASSERT_TRUE(readRecordText(text, back));
  EXPECT_EQ(back, cfg);

  State state{"2024-05-06", "2024-05-06", "2024-04-30"};
  State stateBack;
  ASSERT_TRUE(readRecordText(recordText(state), stateBack));
  EXPECT_EQ(stateBack, state);
}

TEST(RecordText, RecordsFarLargerThanAPageReadBackEqual) {
  Config cfg = customConfig();
  // A 20000-character URL and 200 schedule entries push the text far past a typical page size.
  cfg.Option2URL = "https://b.example/" + std::string(20000, 'x');
  cfg.WeeklySchedule.resize(200, {"Sunday", true, "08:00", "09:00"});
  Config back;
  ASSERT_TRUE(readRecordText(recordText(cfg), back));
  EXPECT_EQ(back, cfg);
}

}  // namespace
}  // namespace tallywren
