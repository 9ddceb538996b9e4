/*
 * Tests newApp, which builds an App from a data folder and a clock. It covers the folders newApp
 * makes and their modes, the paths it derives, how it reads settings.json and state.json, which
 * files it refuses to read, and its error when the folder cannot be made. A FakeClock fixed at
 * 10:00 local time gives the runtime timers known values.
 */
#include "app/new_app.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::fileExists;
using testing::fileMode;
using testing::TempDir;
using testing::writeTextFile;

class NewAppTest : public ::testing::Test {
 protected:
  // Returns null after recording the error, so the calling test stops at its ASSERT_TRUE.
  std::unique_ptr<App> build() {
    auto app = newApp(dataDir(), clock);
    if (!app) ADD_FAILURE() << app.error();
    return app ? std::move(*app) : nullptr;
  }
  // The data folder sits under the temporary home, at the same place a real home would have it.
  std::string dataDir() const { return home / ".config/tallywren"; }

  TempDir home;
  testing::FakeClock clock{testing::localInstant(2024, 5, 6, 10, 0)};
};

TEST_F(NewAppTest, FirstStartCreatesPrivateFoldersAndNoFiles) {
  ::umask(022);
  auto app = build();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->dataDir, dataDir());
  // The parent .config folder is made private as well.
  EXPECT_EQ(fileMode(home / ".config"), 0700u);
  EXPECT_EQ(fileMode(dataDir()), 0700u);
  // Nothing is written on first start; the defaults stay in memory.
  EXPECT_FALSE(fileExists(dataDir() + "/settings.json"));
  EXPECT_FALSE(fileExists(dataDir() + "/state.json"));
  EXPECT_EQ(app->configPath, dataDir() + "/settings.json");
  EXPECT_EQ(app->statePath, dataDir() + "/state.json");
  EXPECT_EQ(app->portPath, dataDir() + "/port");
  EXPECT_EQ(app->cfg, defaultConfig());
  EXPECT_EQ(app->state, State{});
  // newApp is given no executable path, so exePath stays empty.
  EXPECT_EQ(app->exePath, "");
}

TEST_F(NewAppTest, ExistingFolderKeepsItsMode) {
  std::filesystem::create_directories(dataDir());
  ::chmod(dataDir().c_str(), 0750);
  // An existing folder is not changed back to 0700.
  ASSERT_TRUE(build());
  EXPECT_EQ(fileMode(dataDir()), 0750u);
}

TEST_F(NewAppTest, LoadsBothFilesAndRepairsTheSettings) {
  std::filesystem::create_directories(dataDir());
  writeTextFile(dataDir() + "/settings.json",
                R"({"reminderMinutes": 0, "cooldownMinutes": 90, "typicalFinishTime": "5pm", "option1Name": "Lab"})");
  writeTextFile(dataDir() + "/state.json", R"({"doneDate": "2024-05-06"})");
  std::string settingsBefore = testing::readTextFile(dataDir() + "/settings.json");

  auto app = build();
  ASSERT_TRUE(app);
  // A reminderMinutes of 0 is repaired to 45, a cooldown of 90 is kept and "5pm" becomes "17:00".
  EXPECT_EQ(app->cfg.ReminderMinutes, 45);
  EXPECT_EQ(app->cfg.CooldownMinutes, 90);
  EXPECT_EQ(app->cfg.TypicalFinishTime, "17:00");
  EXPECT_EQ(app->cfg.Option1Name, "Lab");
  EXPECT_EQ(app->state.DoneDate, "2024-05-06");
  // Repairs stay in memory; the file keeps its text until the next save.
  EXPECT_EQ(testing::readTextFile(dataDir() + "/settings.json"), settingsBefore);
  // The commit timer uses the repaired interval.
  EXPECT_EQ(app->rt.NextReminder.steady, clock.now().steady);
  // The commit reminder falls one repaired interval after NextReminder: 10:00 plus 45 minutes.
  EXPECT_EQ(app->rt.NextCommitReminder.steady - app->rt.NextReminder.steady, std::chrono::minutes(45));
  EXPECT_FALSE(app->rt.Paused);
  EXPECT_FALSE(app->rt.BreakUntil);
  EXPECT_FALSE(app->rt.StartupReminderAt);
}

TEST_F(NewAppTest, DamagedFilesLeaveTheDefaults) {
  std::filesystem::create_directories(dataDir());
  // A cut-off JSON text and an array in place of an object both fall back to the defaults without
  // making newApp fail.
  writeTextFile(dataDir() + "/settings.json", R"({"reminderMinutes": 30, "cooldownMinu)");
  writeTextFile(dataDir() + "/state.json", "[1, 2]");
  auto app = build();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->cfg, defaultConfig());
  EXPECT_EQ(app->state, State{});
}

TEST_F(NewAppTest, OnlyRegularFilesOfAtMost16MiBAreRead) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // given the file's path
    bool read;
  };
  // Each case makes both files the same way. Only a regular file of at most 16 MiB is read,
  // whether reached directly or through a link.
  const Case cases[] = {
      {"FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, false},
      {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }, false},
      {"folder", [](const std::string& path) { fs::create_directory(path); }, false},
      {"17 MiB file",
       [](const std::string& path) {
         writeTextFile(path, R"({"reminderMinutes": 30, "doneDate": "2024-05-06"})");
         fs::resize_file(path, 17 << 20);  // sparse: costs no disk
       },
       false},
      {"link to a regular file",
       [](const std::string& path) {
         writeTextFile(path + ".real", R"({"reminderMinutes": 30, "doneDate": "2024-05-06"})");
         // The link target is relative, so it resolves to the file beside the link.
         fs::create_symlink(fs::path(path).filename().string() + ".real", path);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so files made by the previous case cannot be read
    // again.
    fs::remove_all(dataDir());
    fs::create_directories(dataDir());
    c.make(dataDir() + "/settings.json");
    c.make(dataDir() + "/state.json");
    auto app = build();
    ASSERT_TRUE(app);
    // 45 is the default interval and "" the default done date, so these values show that nothing
    // was read.
    EXPECT_EQ(app->cfg.ReminderMinutes, c.read ? 30 : 45);
    EXPECT_EQ(app->state.DoneDate, c.read ? "2024-05-06" : "");
  }
}

TEST_F(NewAppTest, FailsWhenTheDataFolderCannotBeMade) {
  // A regular file where .config should be makes creating the folder fail.
  writeTextFile(home / ".config", "a file in the way");
  auto app = newApp(dataDir(), clock);
  ASSERT_FALSE(app);
  // The error names the path that is in the way and the reason, in the form of a failed mkdir.
  EXPECT_EQ(app.error(), "mkdir " + (home / ".config") + ": not a directory");
}

}  // namespace
}  // namespace tallywren
