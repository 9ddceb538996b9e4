#include "os/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string everyByte(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

TEST(WriteFileAtomically, ReplacesTheWholeContentAndLeavesNoTempFile) {
  TempDir dir;
  std::string path = dir / "state.json";
  writeTextFile(path, "an old content that is much longer than the new one");

  const std::string contents[] = {"new", "", std::string("nul\0inside\n", 11), everyByte(100000)};
  for (const std::string& bytes : contents) {
    ASSERT_TRUE(writeFileAtomically(path, bytes, 0600).has_value());
    EXPECT_EQ(readTextFile(path), bytes) << "size " << bytes.size();
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.json"});
  }
}

TEST(WriteFileAtomically, NewFileGetsItsModeLessTheUmask) {
  ScopedUmask mask(022);
  struct Case {
    mode_t requested;
    unsigned expected;
  };
  const Case cases[] = {{0600, 0600}, {0644, 0644}, {0666, 0644}, {0777, 0755}, {0640, 0640}};
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir / "file";
    ASSERT_TRUE(writeFileAtomically(path, "x", c.requested).has_value());
    EXPECT_EQ(fileMode(path), c.expected) << std::oct << c.requested;
  }
}

TEST(WriteFileAtomically, ExistingFileKeepsItsMode) {
  ScopedUmask mask(022);
  for (unsigned mode : {0640u, 0600u, 0755u, 0444u}) {
    TempDir dir;
    std::string path = dir / "file";
    writeTextFile(path, "old");
    ::chmod(path.c_str(), mode);
    ASSERT_TRUE(writeFileAtomically(path, "new", 0666).has_value());
    EXPECT_EQ(fileMode(path), mode) << std::oct << mode;
    EXPECT_EQ(readTextFile(path), "new");
  }
}

TEST(WriteFileAtomically, MissingFolderIsAnErrorNamingThePath) {
  TempDir dir;
  std::string path = dir / "missing/file";
  auto written = writeFileAtomically(path, "x", 0600);
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find(path), std::string::npos) << written.error();
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(WriteFileAtomically, DirectoryAtTheTargetIsLeftAlone) {
  TempDir dir;
  std::string path = dir / "target";
  ASSERT_EQ(::mkdir(path.c_str(), 0750), 0);
  writeTextFile(path + "/inside", "kept");

  auto written = writeFileAtomically(path, "x", 0600);
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find(path), std::string::npos) << written.error();
  EXPECT_TRUE(isDirectory(path));
  EXPECT_EQ(fileMode(path), 0750u);
  EXPECT_EQ(namesIn(path), std::vector<std::string>{"inside"});
  EXPECT_EQ(readTextFile(path + "/inside"), "kept");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target"});
}

TEST(MakeDirectories, CreatesEveryMissingFolderWithTheModeLessTheUmask) {
  ScopedUmask mask(022);
  struct Case {
    mode_t requested;
    unsigned expected;
  };
  const Case cases[] = {{0700, 0700}, {0755, 0755}, {0777, 0755}};
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_TRUE(makeDirectories(dir / "a/b/c/", c.requested).has_value());
    for (const char* folder : {"a", "a/b", "a/b/c"}) {
      ASSERT_TRUE(isDirectory(dir / folder)) << folder;
      EXPECT_EQ(fileMode(dir / folder), c.expected) << folder << " requested " << std::oct << c.requested;
    }
  }
}

TEST(MakeDirectories, ExistingFoldersKeepTheirMode) {
  ScopedUmask mask(022);
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "a").c_str(), 0751), 0);
  ASSERT_EQ(::mkdir((dir / "a/b").c_str(), 0711), 0);

  ASSERT_TRUE(makeDirectories(dir / "a/b/c", 0700).has_value());
  EXPECT_EQ(fileMode(dir / "a"), 0751u);
  EXPECT_EQ(fileMode(dir / "a/b"), 0711u);
  EXPECT_EQ(fileMode(dir / "a/b/c"), 0700u);

  // Everything there already: nothing to do, nothing changed.
  ASSERT_TRUE(makeDirectories(dir / "a/b", 0700).has_value());
  EXPECT_EQ(fileMode(dir / "a/b"), 0711u);
}

TEST(MakeDirectories, RegularFileInTheWayIsAnError) {
  struct Case {
    const char* file;    // made a regular file first
    const char* target;  // then asked for as a folder
  };
  const Case cases[] = {{"x", "x"}, {"x", "x/y/z"}, {"a/x", "a/x/y"}};
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directories(std::filesystem::path(dir / c.file).parent_path());
    writeTextFile(dir / c.file, "in the way");

    auto made = makeDirectories(dir / c.target, 0700);
    ASSERT_FALSE(made.has_value()) << c.target;
    EXPECT_TRUE(made.error().starts_with("mkdir ")) << made.error();
    EXPECT_NE(made.error().find(dir / c.file), std::string::npos) << made.error();
    EXPECT_EQ(readTextFile(dir / c.file), "in the way");
  }
}

TEST(MakeDirectories, FolderWithoutWritePermissionIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission checks do not apply to root";
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0500), 0);

  auto made = makeDirectories(dir / "locked/a/b", 0700);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), "mkdir " + (dir / "locked/a") + ": permission denied");
  EXPECT_FALSE(fileExists(dir / "locked/a"));
}

TEST(ReadFile, ReturnsTheWholeContentByteForByte) {
  TempDir dir;
  const std::string contents[] = {"", "one line\n", std::string("\0\r\n\xff", 4), everyByte(100000)};
  for (const std::string& bytes : contents) {
    writeTextFile(dir / "file", bytes);
    auto read = readFile(dir / "file");
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, bytes) << "size " << bytes.size();
  }
}

TEST(ReadFile, MissingFileIsAnErrorNamingThePath) {
  TempDir dir;
  std::string path = dir / "missing.json";
  auto read = readFile(path);
  ASSERT_FALSE(read.has_value());
  EXPECT_NE(read.error().find(path), std::string::npos) << read.error();
}

}  // namespace
}  // namespace tallywren
