/*
 * Checks configHome against XDG_CONFIG_HOME and HOME being set, empty or unset. Each case sets
 * both variables only for its own scope through ScopedEnv.
 */
#include "app/config_home.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::ScopedEnv;

struct HomeCase {
  const char* xdg;
  const char* home;
  const char* folder;  // nullptr: an error is expected
};

TEST(ConfigHome, PrefersXdgConfigHomeThenHome) {
  // "/cfg//x/../y/." gives "/cfg/y/tallywren", so the path is normalised lexically. HOME is
  // ignored once XDG is set, even when HOME is unset.
  const HomeCase cases[] = {
      {"/cfg", "/home/a", "/cfg/tallywren"},
      {"/cfg/", "/home/a", "/cfg/tallywren"},  // one separator
      {"/cfg//x/../y/.", "/home/a", "/cfg/y/tallywren"},
      {"relative/cfg", "/home/a", "relative/cfg/tallywren"},  // used unchanged
      {"", "/home/a", "/home/a/.config/tallywren"},          // empty counts as unset
      {nullptr, "/home/a/", "/home/a/.config/tallywren"},
      {nullptr, "", nullptr},
      {nullptr, nullptr, nullptr},
      {"/cfg", nullptr, "/cfg/tallywren"},
  };
  for (const HomeCase& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    auto folder = configHome();
    std::string label = std::string("XDG=") + (c.xdg ? c.xdg : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)");
    if (c.folder == nullptr) {
      // An empty HOME fails the same way an unset one does, with the same message.
      ASSERT_FALSE(folder) << label;
      EXPECT_EQ(folder.error(), "HOME is not defined");
    } else {
      // folder.error() is evaluated only when the assertion fails, that is, only when there is an
      // error to read.
      ASSERT_TRUE(folder) << label << ": " << folder.error();
      EXPECT_EQ(*folder, c.folder) << label;
    }
  }
}

}  // namespace
}  // namespace tallywren
