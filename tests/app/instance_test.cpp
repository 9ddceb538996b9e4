#include <gtest/gtest.h>

#include "app/instance_lock.h"
#include "app/port_file.h"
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
  EXPECT_EQ(testing::fileMode(path) & 0077, 0u);

  auto second = acquireLock(path);
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().find(path), std::string::npos) << second.error();

  first->reset();
  EXPECT_TRUE(acquireLock(path));
}

TEST(PortFile, HoldsTheBareDigits) {
  TempDir dir;
  writePortFile(dir / "port", 41234);
  EXPECT_EQ(testing::readTextFile(dir / "port"), "41234");
  EXPECT_EQ(testing::fileMode(dir / "port") & 0077, 0u);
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
  const Case cases[] = {
      {"41234", "http://127.0.0.1:41234/"},
      {"41234\n", "http://127.0.0.1:41234/"},
      {"  41234 \t", "http://127.0.0.1:41234/"},
      {"not-a-port", "http://127.0.0.1:not-a-port/"},  // handed over as it is
      {" \n ", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  size_t opened = 0;
  for (const Case& c : cases) {
    TempDir dir;
    if (c.content) testing::writeTextFile(dir / "port", c.content);
    EXPECT_EQ(openExisting(dir.path()), c.opened != nullptr) << (c.content ? c.content : "(none)");
    if (c.opened) {
      auto calls = tools.waitForCalls("xdg-open", ++opened);
      ASSERT_EQ(calls.size(), opened);
      EXPECT_EQ(calls.back(), std::vector<std::string>{c.opened});
    }
  }
  EXPECT_EQ(tools.calls("xdg-open").size(), opened);
}

}  // namespace
}  // namespace tallywren
