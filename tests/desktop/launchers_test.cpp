/*
 * Tests the desktop launchers by putting a folder of stub tools alone on PATH, calling
 * openBrowser, openExternal and notify, and reading back the argument lists each stub recorded.
 * Each test raises its expected call count by one and waits for that many records, so the last
 * record is from the call just made. Other tests point PATH at an empty folder, or at stubs
 * without notify-send, to check how a missing tool is handled.
 */
#include "desktop/launchers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::ScopedEnv;
using testing::StubTools;
using testing::TempDir;

using Args = std::vector<std::string>;

TEST(OpenBrowser, GivesXdgOpenTheUrlUnchanged) {
  StubTools tools;
  // PATH holds nothing but the stub folder, so the launchers can only reach the stubs.
  ScopedEnv path("PATH", tools.bin().c_str());
  // Leading spaces, mixed case, shell characters and an empty string all reach xdg-open as one
  // unaltered argument, so openBrowser neither trims, splits nor checks the URL.
  const std::string urls[] = {"  HTTPS://Example.org/a", "http://plain.example/", "https://x/?q=a b&c=$d;e'f\"", ""};
  size_t count = 0;
  for (const std::string& url : urls) {
    ASSERT_TRUE(openBrowser(url).has_value()) << url;
    // One at a time: calls are ordered by when each stub ran.
    auto calls = tools.waitForCalls("xdg-open", ++count);
    ASSERT_EQ(calls.size(), count);
    EXPECT_EQ(calls.back(), Args{url});
  }
}

TEST(OpenBrowser, MissingXdgOpenIsAnError) {
  // With an empty temporary folder as the whole PATH, no xdg-open can be found.
  TempDir empty;
  ScopedEnv path("PATH", empty.path().c_str());
  auto opened = openBrowser("https://example.org");
  ASSERT_FALSE(opened.has_value());
  // The error text must name the tool that is missing.
  EXPECT_NE(opened.error().find("xdg-open"), std::string::npos) << opened.error();
}

TEST(OpenExternal, OpensHttpsLinksExactlyAsGiven) {
  StubTools tools;
  ScopedEnv path("PATH", tools.bin().c_str());
  const std::string urls[] = {
      "  HTTPS://Example.org/a",
      "https://",
      "https://example.org/path?x=1",
      " HttpS://x  ",
      "\u00a0https://x\u3000",  // no-break and ideographic spaces
      "\u2028\u2003https://x",  // line separator and em space
  };
  size_t count = 0;
  for (const std::string& url : urls) {
    auto opened = openExternal(url);
    ASSERT_TRUE(opened.has_value()) << url << ": " << opened.error();
    auto calls = tools.waitForCalls("xdg-open", ++count);
    ASSERT_EQ(calls.size(), count);
    EXPECT_EQ(calls.back(), Args{url});
  }
}

TEST(OpenExternal, RefusesEverythingElseWithoutStartingAnything) {
  StubTools tools;
  ScopedEnv path("PATH", tools.bin().c_str());
  // Plain http, a broken or prefixed scheme, blank text and a zero-width space before the scheme
  // all get the same refusal.
  const std::string urls[] = {
      "http://x", "https:/", "", "   ", "ftp://x", "https//x", "xhttps://x", "http s://x",
      "\u200bhttps://x",  // a zero-width space is not white space
      "file:///etc/passwd",
  };
  for (const std::string& url : urls) {
    auto opened = openExternal(url);
    ASSERT_FALSE(opened.has_value()) << url;
    EXPECT_EQ(opened.error(), "this link is not configured yet or is not HTTPS") << url;
  }
  // A control character gets its own message, even in an http link, so that check runs before the
  // scheme check. Tab and newline are refused here although leading spaces are skipped. The length
  // 31 keeps the NUL and the 12 characters after it, which a plain literal would cut off at the
  // NUL.
  const std::string withControls[] = {
      std::string("https://x.example/\0evil.example", 31),
      "\t\nHttpS://x\r\n ",
      "https://x.example/\x1b[2J",
      "https://x.example/\x7f",
      "http://x.example/\x01",
  };
  for (const std::string& url : withControls) {
    auto opened = openExternal(url);
    ASSERT_FALSE(opened.has_value()) << url;
    EXPECT_EQ(opened.error(), "this link contains control characters") << url;
  }
  // A last accepted link: once it is recorded, any earlier start would be too.
  ASSERT_TRUE(openExternal("https://last.example").has_value());
  // Exactly one record, the accepted link, shows that no refused link reached xdg-open.
  auto calls = tools.waitForCalls("xdg-open", 1);
  EXPECT_EQ(calls, std::vector<Args>{Args{"https://last.example"}});
}

TEST(Notify, GivesNotifySendTheAppNameTitleAndBody) {
  StubTools tools;
  ScopedEnv path("PATH", tools.bin().c_str());
  struct Case {
    std::string title, body;
  };
  // Quotes, shell characters, option-like text and empty strings must each arrive as a separate,
  // unchanged argument after the app-name flag.
  const Case cases[] = {
      {"Time to check in", "Open the check-in page"},
      {"a \"quoted\" 'title' $HOME; rm -rf `x` | y", "line one\nline two"},
      {"-n", "--urgency=critical"},
      {"", ""},
  };
  size_t count = 0;
  for (const Case& c : cases) {
    notify(c.title, c.body);
    auto calls = tools.waitForCalls("notify-send", ++count);
    ASSERT_EQ(calls.size(), count);
    EXPECT_EQ(calls.back(), (Args{"--app-name=Tallywren", c.title, c.body}));
  }
}

TEST(Notify, WithoutNotifySendReturnsQuietly) {
  // Only xdg-open is asked for, so notify-send cannot be found on PATH.
  StubTools tools({"xdg-open"});
  ScopedEnv path("PATH", tools.bin().c_str());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // notify returns nothing, so handling a missing tool quietly means writing nothing to stdout or
  // stderr.
  notify("Title", "Body");
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace tallywren
