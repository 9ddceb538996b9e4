/*
 * Checks the sign-in entry functions against temp folders. autostartPath places the entry in an
 * autostart folder beside the data folder. shellEscapeDesktop quotes the executable path for the
 * Exec line, and setAutostart writes or removes the entry, creating missing folders with modes
 * taken from the umask. autostartEnabled reports only whether something exists at the entry path.
 */
#include "desktop/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::fileExists;
using testing::fileMode;
using testing::namesIn;
using testing::readTextFile;
using testing::ScopedUmask;
using testing::TempDir;
using testing::writeTextFile;

// The full expected entry text; the `exec` argument is already escaped.
std::string entryFor(const std::string& exec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tallywren\n"
         "Comment=Student check-in, commit, break and checkout reminder\n"
         "Exec=" +
         exec +
         " --background\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// A data folder <root>/config/tallywren; neither folder exists.
struct AutostartTest : ::testing::Test {
  TempDir root;
  std::string config = root / "config";
  std::string dataDir = root / "config/tallywren";
  std::string exePath = "/usr/local/bin/tallywren";
  std::string entry = root / "config/autostart/Tallywren.desktop";
};

// The path is normalized lexically: "//" and "." collapse, ".." drops the component before it, and
// a data folder at the root gives /autostart.
TEST(AutostartPath, IsTheAutostartFolderBesideTheDataFolder) {
  struct Case {
    const char* dataDir;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/y/tallywren", "/x/y/autostart/Tallywren.desktop"},
      {"/home/a/.config/tallywren", "/home/a/.config/autostart/Tallywren.desktop"},
      {"/x//y/./tallywren", "/x/y/autostart/Tallywren.desktop"},
      {"/x/y/../z/tallywren", "/x/z/autostart/Tallywren.desktop"},
      {"/tallywren", "/autostart/Tallywren.desktop"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(autostartPath(c.dataDir), c.expected) << c.dataDir;
  }
}

// Only a space, a tab or a double quote causes quoting. Inside the quotes each double quote is
// escaped with a backslash, while backslash, $, backtick and single quote pass unchanged.
TEST(ShellEscapeDesktop, QuotesOnlyPathsWithSpaceTabOrQuote) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/usr/bin/tallywren", "/usr/bin/tallywren"},
      {"/opt/a\\b/$HOME/`x`/tallywren", "/opt/a\\b/$HOME/`x`/tallywren"},
      {"/opt/it's/tallywren", "/opt/it's/tallywren"},
      {"/home/a b/tallywren", "\"/home/a b/tallywren\""},
      {"/home/a\"b/tallywren", "\"/home/a\\\"b/tallywren\""},
      {"/home/\"a b\"/x", "\"/home/\\\"a b\\\"/x\""},
      {"/home/a\tb/tallywren", "\"/home/a\tb/tallywren\""},
  };
  for (const Case& c : cases) EXPECT_EQ(shellEscapeDesktop(c.path), c.expected) << c.path;
}

TEST_F(AutostartTest, OnWritesTheEntryAndItsFolders) {
  struct Case {
    mode_t umask;
    unsigned folderMode, fileMode;
  };
  // The folder and entry modes are 0777 and 0666 with the umask removed: 022 gives 0755 and 0644,
  // 027 gives 0750 and 0640.
  const Case cases[] = {{022, 0755, 0644}, {027, 0750, 0640}};
  for (const Case& c : cases) {
    ScopedUmask mask(c.umask);
    // Clears the config folder so that each case creates both folders afresh.
    std::filesystem::remove_all(config);
    exePath = "/opt/Tally Wren/tallywren";
    EXPECT_FALSE(autostartEnabled(dataDir));

    auto set = setAutostart(dataDir, exePath, Autostart::on);
    ASSERT_TRUE(set.has_value()) << set.error();
    EXPECT_EQ(readTextFile(entry), entryFor("\"/opt/Tally Wren/tallywren\""));
    EXPECT_EQ(fileMode(entry), c.fileMode) << std::oct << c.umask;
    EXPECT_EQ(fileMode(config), c.folderMode) << std::oct << c.umask;
    EXPECT_EQ(fileMode(config + "/autostart"), c.folderMode) << std::oct << c.umask;
    // Only the entry remains in the folder, with no temporary file left beside it.
    EXPECT_EQ(namesIn(config + "/autostart"), std::vector<std::string>{"Tallywren.desktop"});
    EXPECT_TRUE(autostartEnabled(dataDir));
  }
}

// Rewriting an existing entry keeps its mode (0600 here) instead of resetting it from the umask.
TEST_F(AutostartTest, OnAgainRewritesTheEntryAndKeepsItsMode) {
  ScopedUmask mask(022);
  ASSERT_TRUE(setAutostart(dataDir, exePath, Autostart::on).has_value());
  EXPECT_EQ(readTextFile(entry), entryFor("/usr/local/bin/tallywren"));
  ::chmod(entry.c_str(), 0600);

  exePath = "/home/a/apps/tallywren";
  ASSERT_TRUE(setAutostart(dataDir, exePath, Autostart::on).has_value());
  EXPECT_EQ(readTextFile(entry), entryFor("/home/a/apps/tallywren"));
  EXPECT_EQ(fileMode(entry), 0600u);
}

// The failure leaves the blocking file as it was and creates nothing else in the config folder.
TEST_F(AutostartTest, FileWhereTheFolderBelongsIsAnError) {
  std::filesystem::create_directories(config);
  writeTextFile(config + "/autostart", "not a folder");

  EXPECT_FALSE(setAutostart(dataDir, exePath, Autostart::on).has_value());
  EXPECT_EQ(readTextFile(config + "/autostart"), "not a folder");
  EXPECT_EQ(namesIn(config), std::vector<std::string>{"autostart"});
  EXPECT_FALSE(autostartEnabled(dataDir));
}

// Off succeeds with nothing present and succeeds again when repeated; the autostart folder stays,
// but empty.
TEST_F(AutostartTest, OffRemovesTheEntryAndMayBeRepeated) {
  // Nothing there yet, not even the folder.
  EXPECT_TRUE(setAutostart(dataDir, exePath, Autostart::off).has_value());

  ASSERT_TRUE(setAutostart(dataDir, exePath, Autostart::on).has_value());
  ASSERT_TRUE(autostartEnabled(dataDir));
  for (int time = 1; time <= 2; ++time) {
    auto set = setAutostart(dataDir, exePath, Autostart::off);
    ASSERT_TRUE(set.has_value()) << "time " << time << ": " << set.error();
    EXPECT_FALSE(fileExists(entry)) << "time " << time;
    EXPECT_FALSE(autostartEnabled(dataDir)) << "time " << time;
  }
  EXPECT_TRUE(namesIn(config + "/autostart").empty());
}

// Any entry at the path counts as enabled, even a directory.
TEST_F(AutostartTest, EnabledWhenAnythingIsAtTheEntryPath) {
  EXPECT_FALSE(autostartEnabled(dataDir));
  std::filesystem::create_directories(entry);
  EXPECT_TRUE(autostartEnabled(dataDir));
}

}  // namespace
}  // namespace tallywren
