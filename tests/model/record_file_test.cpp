/*
 * Tests the file layer over JSON records. readJSON leaves its target untouched when the file is
 * missing, and it puts the path in front of any decode error. writeJSON round-trips values and
 * creates new files with mode 0600 under umask 022. It keeps an existing file's mode, and with a
 * missing folder it fails without creating anything or leaving a temp file.
 */
#include "model/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::fileExists;
using testing::fileMode;
using testing::namesIn;
using testing::ScopedUmask;
using testing::TempDir;
using testing::writeTextFile;

TEST(ReadJson, MissingFileIsAnErrorAndChangesNothing) {
  TempDir dir;
  Config custom = defaultConfig();
  custom.ReminderMinutes = 30;
  Config cfg = custom;
  // A missing file must fail and keep the custom 30-minute reminder rather than resetting it to
  // defaults.
  EXPECT_FALSE(readJSON(dir / "settings.json", cfg));
  EXPECT_EQ(cfg, custom);
  State state{"a", "b", "c"};
  EXPECT_FALSE(readJSON(dir / "state.json", state));
  EXPECT_EQ(state, (State{"a", "b", "c"}));
}

TEST(ReadJson, ReadsWhatWriteWroteAndNamesTheFileOfAnError) {
  TempDir dir;
  Config cfg = defaultConfig();
  cfg.CheckinURL = "https://course.example/lesson?id=1&topic=<2>";
  ASSERT_TRUE(writeJSON(dir / "settings.json", cfg));
  Config back;
  ASSERT_TRUE(readJSON(dir / "settings.json", back));
  EXPECT_EQ(back, cfg);

  // doneDate holds a number where a string belongs, so decoding fails and the error must begin
  // with the path, a colon and a space.
  writeTextFile(dir / "state.json", R"({"doneDate": 5})");
  State state;
  auto read = readJSON(dir / "state.json", state);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with(dir / "state.json: ")) << read.error();
}

TEST(WriteJson, NewFileIsPrivateAndExistingFileKeepsItsMode) {
  ScopedUmask mask(022);
  TempDir dir;
  ASSERT_TRUE(writeJSON(dir / "state.json", State{"2024-05-06", "", ""}));
  EXPECT_EQ(fileMode(dir / "state.json"), 0600u);

  // Setting 0640 by hand checks that a rewrite keeps the existing mode instead of forcing 0600
  // again.
  ASSERT_EQ(::chmod((dir / "state.json").c_str(), 0640), 0);
  ASSERT_TRUE(writeJSON(dir / "state.json", State{}));
  EXPECT_EQ(fileMode(dir / "state.json"), 0640u);
  State back{"x", "y", "z"};
  ASSERT_TRUE(readJSON(dir / "state.json", back));
  EXPECT_EQ(back, State{});

  ASSERT_TRUE(writeJSON(dir / "settings.json", defaultConfig()));
  EXPECT_EQ(fileMode(dir / "settings.json"), 0600u);
  EXPECT_EQ(namesIn(dir.path()).size(), 2u);  // no temp file left behind
}

TEST(WriteJson, MissingFolderIsAnError) {
  TempDir dir;
  EXPECT_FALSE(writeJSON(dir / "missing/settings.json", defaultConfig()));
  EXPECT_FALSE(writeJSON(dir / "missing/state.json", State{}));
  EXPECT_FALSE(fileExists(dir / "missing"));
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

}  // namespace
}  // namespace tallywren
