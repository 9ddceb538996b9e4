#include "model/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/json_text.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::fileExists;
using testing::fileMode;
using testing::readTextFile;
using testing::ScopedUmask;
using testing::TempDir;
using testing::writeTextFile;

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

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

TEST(ReadJson, MissingFileIsAnErrorAndChangesNothing) {
  TempDir dir;
  Config cfg = customConfig();
  EXPECT_FALSE(readJSON(dir / "settings.json", cfg));
  EXPECT_EQ(cfg, customConfig());
  State state{"a", "b", "c"};
  EXPECT_FALSE(readJSON(dir / "state.json", state));
  EXPECT_EQ(state, (State{"a", "b", "c"}));
}

TEST(ReadJson, AppliesNothingUnlessTheFileIsOneValue) {
  TempDir dir;
  const char* cases[] = {
      R"({"reminderMinutes": 10, "loginUrl": "https://cut)",
      R"({"reminderMinutes": 10, "loginUrl": "https://x.example/"} trailing)",
      R"({"reminderMinutes": 10} {"cooldownMinutes": 5})",
      R"({"reminderMinutes": 10,})",
      "",
  };
  for (const char* text : cases) {
    writeTextFile(dir / "settings.json", text);
    Config cfg = defaultConfig();
    EXPECT_FALSE(readJSON(dir / "settings.json", cfg)) << text;
    EXPECT_EQ(cfg, defaultConfig()) << text;
  }

  writeTextFile(dir / "state.json", R"({"doneDate": "2024-05-06")");
  State state;
  EXPECT_FALSE(readJSON(dir / "state.json", state));
  EXPECT_EQ(state, State{});
}

TEST(ReadJson, DecodesOverCurrentValues) {
  TempDir dir;
  writeTextFile(dir / "settings.json", " {}\n");
  Config cfg = customConfig();
  EXPECT_TRUE(readJSON(dir / "settings.json", cfg));
  EXPECT_EQ(cfg, customConfig());

  writeTextFile(dir / "settings.json", R"({"cooldownMinutes": 90, "Unknown": 1})");
  EXPECT_TRUE(readJSON(dir / "settings.json", cfg));
  Config expected = customConfig();
  expected.CooldownMinutes = 90;
  EXPECT_EQ(cfg, expected);
}

TEST(ReadJson, NumberThatIsNotAnIntegerLiteralKeepsTheField) {
  TempDir dir;
  for (const char* reminder : {"30.0", "\"30\"", "3e1"}) {
    writeTextFile(dir / "settings.json",
                  std::string(R"({"reminderMinutes": )") + reminder + R"(, "cooldownMinutes": 90})");
    Config cfg = defaultConfig();
    auto result = readJSON(dir / "settings.json", cfg);
    ASSERT_FALSE(result) << reminder;
    EXPECT_NE(result.error().find("reminderMinutes"), std::string::npos) << result.error();
    EXPECT_EQ(cfg.ReminderMinutes, 45) << reminder;
    EXPECT_EQ(cfg.CooldownMinutes, 90) << reminder;
  }
}

TEST(ReadJson, BadBytesReadAsReplacementAndWriteBackCleanly) {
  TempDir dir;
  writeTextFile(dir / "settings.json", "{\"option1Name\": \"Lab \xFF\xC3 1\", \"tool1Name\": \"\\ud800x\"}");
  Config cfg = defaultConfig();
  ASSERT_TRUE(readJSON(dir / "settings.json", cfg));
  EXPECT_EQ(cfg.Option1Name, "Lab \xEF\xBF\xBD\xEF\xBF\xBD 1");
  EXPECT_EQ(cfg.Tool1Name, "\xEF\xBF\xBDx");

  ASSERT_TRUE(writeJSON(dir / "settings.json", cfg));
  EXPECT_TRUE(parseJsonText(readTextFile(dir / "settings.json")));
  Config again;
  ASSERT_TRUE(readJSON(dir / "settings.json", again));
  EXPECT_EQ(again, cfg);
}

TEST(WriteJson, WritesIndentedFieldsInOrderWithoutFinalLineEnd) {
  TempDir dir;
  ASSERT_TRUE(writeJSON(dir / "state.json", State{"2024-05-06", "", "2024-05-05"}));
  EXPECT_EQ(readTextFile(dir / "state.json"),
            "{\n"
            "  \"doneDate\": \"2024-05-06\",\n"
            "  \"checkoutDate\": \"\",\n"
            "  \"scheduledCheckoutReminderDate\": \"2024-05-05\"\n"
            "}");

  ASSERT_TRUE(writeJSON(dir / "settings.json", defaultConfig()));
  std::string text = readTextFile(dir / "settings.json");
  EXPECT_TRUE(text.starts_with("{\n  \"loginUrl\": \"https://")) << text;
  EXPECT_NE(text.find("\n  \"reminderMinutes\": 45,\n  \"backgroundEnabled\": true,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"weeklySchedule\": [\n    {\n      \"day\": \"Monday\",\n      \"enabled\": false,\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\n    }\n  ]\n}")) << text;
}

TEST(WriteJson, RecordsReadBackEqual) {
  TempDir dir;
  Config cfg = customConfig();
  ASSERT_TRUE(writeJSON(dir / "settings.json", cfg));
  std::string text = readTextFile(dir / "settings.json");
  EXPECT_NE(text.find(R"(lesson?id=1\u0026topic=\u003c2\u003e)"), std::string::npos) << text;
  EXPECT_EQ(text.find('&'), std::string::npos) << text;
  Config back;
  ASSERT_TRUE(readJSON(dir / "settings.json", back));
  EXPECT_EQ(back, cfg);

  State state{"2024-05-06", "2024-05-06", "2024-04-30"};
  ASSERT_TRUE(writeJSON(dir / "state.json", state));
  State stateBack;
  ASSERT_TRUE(readJSON(dir / "state.json", stateBack));
  EXPECT_EQ(stateBack, state);
}

TEST(WriteJson, NewFileIsPrivateAndExistingFileKeepsItsMode) {
  ScopedUmask mask(022);
  TempDir dir;
  ASSERT_TRUE(writeJSON(dir / "state.json", State{"2024-05-06", "", ""}));
  EXPECT_EQ(fileMode(dir / "state.json"), 0600u);

  ASSERT_EQ(::chmod((dir / "state.json").c_str(), 0640), 0);
  ASSERT_TRUE(writeJSON(dir / "state.json", State{}));
  EXPECT_EQ(fileMode(dir / "state.json"), 0640u);
  State back{"x", "y", "z"};
  ASSERT_TRUE(readJSON(dir / "state.json", back));
  EXPECT_EQ(back, State{});

  ASSERT_TRUE(writeJSON(dir / "settings.json", defaultConfig()));
  EXPECT_EQ(fileMode(dir / "settings.json"), 0600u);
  EXPECT_EQ(filesIn(dir.path()).size(), 2u);  // no temp file left behind
}

TEST(WriteJson, MissingFolderIsAnError) {
  TempDir dir;
  EXPECT_FALSE(writeJSON(dir / "missing/settings.json", defaultConfig()));
  EXPECT_FALSE(writeJSON(dir / "missing/state.json", State{}));
  EXPECT_FALSE(fileExists(dir / "missing"));
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

}  // namespace
}  // namespace tallywren
