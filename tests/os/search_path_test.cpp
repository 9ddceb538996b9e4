/*
 * Tests that findExecutable walks the PATH folders in order, returns the first entry that is an
 * executable file, and reads PATH and the file system again on every call instead of keeping an
 * earlier answer.
 */
#include "os/search_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::writeExecutableFile;

TEST(FindExecutable, SkipsFilesThatAreNotExecutableAndFolders) {
  TempDir plain, folder, first, second;
  // Mode 0644 leaves the file without execute bits, so the first folder must be passed over even
  // though the name matches.
  writeExecutableFile(plain / "tool", "#!/bin/sh\n", 0644);
  ASSERT_EQ(::mkdir((folder / "tool").c_str(), 0755), 0);
  writeExecutableFile(first / "tool", "#!/bin/sh\n");
  writeExecutableFile(second / "tool", "#!/bin/sh\n");

  // Both first and second hold an executable tool, so expecting first shows that the earliest
  // match in PATH order wins.
  ScopedEnv path("PATH", (plain.path() + ":" + folder.path() + ":" + first.path() + ":" + second.path()).c_str());
  EXPECT_EQ(findExecutable("tool"), first / "tool");
  EXPECT_EQ(findExecutable("other"), std::nullopt);

  ScopedEnv onlySkipped("PATH", (plain.path() + ":" + folder.path()).c_str());
  EXPECT_EQ(findExecutable("tool"), std::nullopt);
}

TEST(FindExecutable, LooksUpAfreshAtEachCall) {
  TempDir first, second;
  writeExecutableFile(first / "tool", "#!/bin/sh\n");

  ScopedEnv path("PATH", second.path().c_str());
  EXPECT_EQ(findExecutable("tool"), std::nullopt);
  writeExecutableFile(second / "tool", "#!/bin/sh\n");
  EXPECT_EQ(findExecutable("tool"), second / "tool");

  ::setenv("PATH", (first.path() + ":" + second.path()).c_str(), 1);
  EXPECT_EQ(findExecutable("tool"), first / "tool");

  ::unlink((first / "tool").c_str());
  // With the file in first removed, the same call now finds second, so no earlier answer was kept.
  EXPECT_EQ(findExecutable("tool"), second / "tool");
}

}  // namespace
}  // namespace tallywren
