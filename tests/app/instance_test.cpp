/*
 * Tests the single-instance pieces. The lock file refuses a second holder while the first holds
 * it. The port file holds only the port's digits. openExisting reads a port file and either opens
 * that local address with xdg-open, taken from stub tools placed first on PATH, or opens nothing.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/instance_lock.h"
#include "app/port_file.h"
#include "os/file.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::TempDir;

TEST(InstanceLock, SecondHolderIsRefusedAtOnceUntilTheFirstCloses) {
  TempDir dir;
  std::string path = dir / "instance.lock";
  auto first = acquireLock(path);
  ASSERT_TRUE(first) << first.error();
  // The 0077 mask checks that neither the group nor others get any permission.
  EXPECT_EQ(testing::fileMode(path) & 0077, 0u);

  auto second = acquireLock(path);
  ASSERT_FALSE(second);
  // The refusal message names the lock path.
  EXPECT_NE(second.error().find(path), std::string::npos) << second.error();

  // Resetting the held lock releases it, after which the same path can be taken again.
  first->reset();
  EXPECT_TRUE(acquireLock(path));
}

TEST(PortFile, HoldsTheBareDigits) {
  TempDir dir;
  writePortFile(dir / "port", 41234);
  EXPECT_EQ(testing::readTextFile(dir / "port"), "41234");
  EXPECT_EQ(testing::fileMode(dir / "port") & 0077, 0u);
  // The shorter second write replaces the whole file, leaving no trailing digits of 41234.
  writePortFile(dir / "port", 80);
  EXPECT_EQ(testing::readTextFile(dir / "port"), "80");
}

TEST(OpenExisting, OpensTheRunningInstancesPage) {
  testing::StubTools tools;
  testing::ScopedEnv path("PATH", tools.bin().c_str());
  struct Case {
    const char* content;  // nullptr: no port file
    const char* opened;   // nullptr: nothing opened
  };
  // Blanks around the number and leading zeros are accepted. Signs, any extra text, 0 and anything
  // above 65535 are refused, so only a bare port in range ever reaches the address.
  const Case cases[] = {
      {"41234", "http://127.0.0.1:41234/"},
      {"41234\n", "http://127.0.0.1:41234/"},
      {"  41234 \t", "http://127.0.0.1:41234/"},
      {"1", "http://127.0.0.1:1/"},
      {"65535", "http://127.0.0.1:65535/"},
      {"08080", "http://127.0.0.1:8080/"},
      {"not-a-port", nullptr},
      {"1@evil.example/x#", nullptr},
      {"41234/evil", nullptr},
      {"0", nullptr},
      {"65536", nullptr},
      {"99999999999999999999", nullptr},
      {"+80", nullptr},
      {"-80", nullptr},
      {"80 81", nullptr},
      {" \n ", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  size_t opened = 0;
  for (const Case& c : cases) {
    TempDir dir;
    if (c.content) testing::writeTextFile(dir / "port", c.content);
    // openExisting reports whether it opened the page.
    EXPECT_EQ(openExisting(dir.path()), c.opened != nullptr) << (c.content ? c.content : "(none)");
    if (c.opened) {
      // Calls accumulate across cases, so the expected count grows by one for each opened case,
      // and the newest call belongs to this case.
      auto calls = tools.waitForCalls("xdg-open", ++opened);
      ASSERT_EQ(calls.size(), opened);
      EXPECT_EQ(calls.back(), std::vector<std::string>{c.opened});
    }
  }
  // None of the refused cases launched xdg-open.
  EXPECT_EQ(tools.calls("xdg-open").size(), opened);
}

TEST(OpenExisting, PortFileThatIsNotARegularFileCountsAsAbsent) {
  testing::StubTools tools;
  testing::ScopedEnv path("PATH", tools.bin().c_str());
  TempDir fifo;
  ASSERT_EQ(::mkfifo((fifo / "port").c_str(), 0600), 0);
  TempDir device;
  std::filesystem::create_symlink("/dev/zero", device / "port");
  TempDir huge;
  testing::writeTextFile(huge / "port", "41234");
  // One byte over kMaxFileSize, while its first bytes still hold a valid port.
  std::filesystem::resize_file(huge / "port", kMaxFileSize + 1);
  for (const TempDir* dir : {&fifo, &device, &huge}) EXPECT_FALSE(openExisting(dir->path())) << dir->path();
  EXPECT_TRUE(tools.calls("xdg-open").empty());
}

}  // namespace
}  // namespace tallywren
