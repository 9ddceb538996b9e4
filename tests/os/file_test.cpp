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

// Uses lstat, so a symbolic link to a folder does not count as a folder.
bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string everyByte(size_t size) {
  std::string bytes(size, '\0');
  // Multiplying by 7 and wrapping at 256 visits every byte value, zero included, so a round trip
  // covers all 256 values.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

TEST(WriteFileAtomically, ReplacesTheWholeContentAndLeavesNoTempFile) {
  TempDir dir;
  std::string path = dir / "state.json";
  // The long old content makes sure a shorter write leaves no tail of the previous bytes.
  writeTextFile(path, "an old content that is much longer than the new one");

  // An empty string, an embedded NUL and 100000 mixed bytes check that the length, not a
  // terminator, decides what is written.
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
  // With umask 022, 0666 becomes 0644 and 0777 becomes 0755, while modes without group or other
  // write bits pass unchanged.
  const Case cases[] = {{0600, 0600}, {0644, 0644}, {0666, 0644}, {0777, 0755}, {0640, 0640}};
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir / "file";
    ASSERT_TRUE(writeFileAtomically(path, "x", c.requested).has_value());
    EXPECT_EQ(fileMode(path), c.expected) << std::oct << c.requested;
  }
}

TEST(WriteFileAtomically, ExistingFileKeepsItsModeWithOwnerReadAndWrite) {
  ScopedUmask mask(022);
  struct Case {
    unsigned before;
    unsigned after;
  };
  // Owner read and write are added to the old mode: 0444 becomes 0644, 0000 becomes 0600 and 0070
  // becomes 0670. The requested 0666 plays no part.
  const Case cases[] = {{0640, 0640}, {0600, 0600}, {0755, 0755}, {0444, 0644}, {0000, 0600}, {0070, 0670}};
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir / "file";
    writeTextFile(path, "old");
    ::chmod(path.c_str(), c.before);
    ASSERT_TRUE(writeFileAtomically(path, "new", 0666).has_value());
    EXPECT_EQ(fileMode(path), c.after) << std::oct << c.before;
    EXPECT_EQ(readTextFile(path), "new");
  }
}

TEST(WriteFileAtomically, NewFileIsReadableAndWritableByItsOwnerWhateverTheUmask) {
  // Umask 0277 would strip the owner's write bit, yet the new file still ends up 0600.
  ScopedUmask mask(0277);
  TempDir dir;
  ASSERT_TRUE(writeFileAtomically(dir / "file", "x", 0600).has_value());
  EXPECT_EQ(fileMode(dir / "file"), 0600u);
}

TEST(WriteFileAtomically, SymbolicLinksStayAndTheirTargetIsReplaced) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it points to, made in order
    const char* target;                                      // the file that gets the bytes
  };
  // An @ prefix marks an absolute link target inside the temp folder. The chain case passes
  // through two links, and dangling points at a file that does not exist yet.
  const Case cases[] = {
      {"relative", {{"data/settings.json", "../dotfiles/settings.json"}}, "dotfiles/settings.json"},
      {"absolute", {{"data/settings.json", "@/dotfiles/settings.json"}}, "dotfiles/settings.json"},
      {"chain",
       {{"dotfiles/middle.json", "settings.json"}, {"data/settings.json", "../dotfiles/middle.json"}},
       "dotfiles/settings.json"},
      {"dangling", {{"data/settings.json", "../dotfiles/new.json"}}, "dotfiles/new.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "dotfiles");
    writeTextFile(dir / "dotfiles/settings.json", "old");
    ::chmod((dir / "dotfiles/settings.json").c_str(), 0640);
    for (const auto& [link, to] : c.links) {
      // Turns the @ marker into an absolute path under this test's folder.
      std::string pointsTo = to.starts_with('@') ? dir.path() + to.substr(1) : to;
      std::filesystem::create_symlink(pointsTo, dir / link);
    }
    std::vector<std::string> dotfilesBefore = namesIn(dir / "dotfiles");
    // The write creates a dangling target, so its name is added to the expected listing.
    if (!fileExists(dir / c.target)) dotfilesBefore.push_back(std::filesystem::path(c.target).filename());
    std::sort(dotfilesBefore.begin(), dotfilesBefore.end());

    ASSERT_TRUE(writeFileAtomically(dir / "data/settings.json", "new", 0600).has_value());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "data/settings.json"));
    EXPECT_EQ(readTextFile(dir / c.target), "new");
    EXPECT_EQ(readTextFile(dir / "data/settings.json"), "new");
    // The dangling target is a new file, so only the existing 0640 targets have their mode
    // checked.
    if (std::string(c.name) != "dangling") {
      EXPECT_EQ(fileMode(dir / c.target), 0640u);
    }
    EXPECT_EQ(namesIn(dir / "data"), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(namesIn(dir / "dotfiles"), dotfilesBefore);
  }
}

TEST(WriteFileAtomically, LinkLoopIsAnError) {
  TempDir dir;
  std::filesystem::create_symlink("b", dir / "a");
  std::filesystem::create_symlink("a", dir / "b");
  auto written = writeFileAtomically(dir / "a", "x", 0600);
  ASSERT_FALSE(written.has_value());
  // The error must carry the ELOOP message, and both links must still exist afterwards.
  EXPECT_NE(written.error().find("too many levels of symbolic links"), std::string::npos) << written.error();
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "b"));
}

TEST(RemoveLeftoverTempFiles, RemovesOnlyTheTempNamesOfTheGivenFile) {
  TempDir dir;
  // Only the exact shape <name>.tmp-<digits>-<digits> is removed. Each kept name breaks that shape
  // with a missing or empty part, a sign, a letter, an extra part, a suffix, a prefix or another
  // file's name.
  const char* removed[] = {"settings.json.tmp-123-0", "settings.json.tmp-1-99999"};
  const char* kept[] = {"settings.json",           "state.json.tmp-123-0",    "settings.json.tmp-",
                        "settings.json.tmp-12",    "settings.json.tmp-12-",   "settings.json.tmp--1",
                        "settings.json.tmp-1-2-3", "settings.json.tmp-a-1",   "settings.json.tmp-1-2.bak",
                        "xsettings.json.tmp-1-2",  "settings.json.old-1-2",   "notes.txt"};
  for (const char* name : removed) writeTextFile(dir / name, "left behind");
  for (const char* name : kept) writeTextFile(dir / name, "kept");

  removeLeftoverTempFiles(dir / "settings.json");
  std::vector<std::string> expected(std::begin(kept), std::end(kept));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(dir.path()), expected);
}

TEST(RemoveLeftoverTempFiles, LooksBesideALinkAndBesideItsTarget) {
  TempDir dir;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "dotfiles");
  // The link is named state.json but points at day.json. Cleaning must remove state.json temps
  // beside the link and day.json temps beside the target, while state.json temps beside the target
  // stay.
  std::filesystem::create_symlink("../dotfiles/day.json", dir / "data/state.json");
  writeTextFile(dir / "dotfiles/day.json.tmp-7-3", "left behind by a save through the link");
  writeTextFile(dir / "dotfiles/state.json.tmp-7-3", "not a name of the target's saves");
  writeTextFile(dir / "data/state.json.tmp-7-3", "left behind before the link was made");

  removeLeftoverTempFiles(dir / "data/state.json");
  EXPECT_EQ(namesIn(dir / "dotfiles"), std::vector<std::string>{"state.json.tmp-7-3"});
  EXPECT_EQ(namesIn(dir / "data"), std::vector<std::string>{"state.json"});
}

TEST(WriteFileAtomically, MissingFolderIsAnErrorNamingThePath) {
  TempDir dir;
  std::string path = dir / "missing/file";
  auto written = writeFileAtomically(path, "x", 0600);
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find(path), std::string::npos) << written.error();
  // Nothing may be created in the parent when the folder is missing.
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
  // The directory keeps its mode and contents, and no temp file appears beside it.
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
    // A trailing slash is accepted, and each of the three levels gets the requested mode less the
    // umask.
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
  // Only the newly made folder gets the requested mode; the existing ones keep theirs.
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
  // The blocking file may be the target itself, a parent of the target, or a parent below an
  // existing folder. The error starts with mkdir and names the blocking file.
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
  // Root bypasses permission bits, so the mkdir here would not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "permission checks do not apply to root";
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0500), 0);

  auto made = makeDirectories(dir / "locked/a/b", 0700);
  ASSERT_FALSE(made.has_value());
  // The error names the first folder that could not be made, and nothing is created inside the
  // read-only folder.
  EXPECT_EQ(made.error(), "mkdir " + (dir / "locked/a") + ": permission denied");
  EXPECT_FALSE(fileExists(dir / "locked/a"));
}

TEST(ReadFile, ReturnsTheWholeContentByteForByte) {
  TempDir dir;
  // Empty content, an embedded NUL, a carriage return and a high byte check that reading is
  // byte-exact.
  const std::string contents[] = {"", "one line\n", std::string("\0\r\n\xff", 4), everyByte(100000)};
  for (const std::string& bytes : contents) {
    writeTextFile(dir / "file", bytes);
    auto read = readFile(dir / "file");
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, bytes) << "size " << bytes.size();
  }
}

TEST(ReadFile, OnlyRegularFilesUpToTheLimitAreRead) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  std::filesystem::create_symlink("fifo", dir / "link-to-fifo");
  writeTextFile(dir / "regular", "{}");
  std::filesystem::create_symlink("regular", dir / "link-to-regular");
  // Sparse, so they cost no disk.
  writeTextFile(dir / "largest", "");
  // Exactly kMaxFileSize bytes is still read; one byte more is refused.
  std::filesystem::resize_file(dir / "largest", kMaxFileSize);
  writeTextFile(dir / "too-large", "");
  std::filesystem::resize_file(dir / "too-large", kMaxFileSize + 1);

  struct Case {
    const char* name;
    const char* error;  // nullptr: read
  };
  // Links are followed, so a link to a regular file is read, while links to a fifo or to /dev/zero
  // are refused as not regular.
  const Case cases[] = {
      {"regular", nullptr},
      {"link-to-regular", nullptr},
      {"largest", nullptr},
      {"fifo", "not a regular file"},
      {"link-to-fifo", "not a regular file"},
      {"folder", "not a regular file"},
      {"zero", "not a regular file"},
      {"too-large", "larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    auto read = readFile(dir / c.name);
    if (c.error == nullptr) {
      EXPECT_TRUE(read.has_value()) << c.name << ": " << read.error();
      continue;
    }
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_EQ(read.error(), "read " + (dir / c.name) + ": " + c.error);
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
