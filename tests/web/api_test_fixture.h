// A fixture for the interface tests: an application record over a temp data
// folder, a clock that stands still, and short ways to post and read answers.
#pragma once

#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/json_text.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "web/interface.h"

namespace tallywren::testing {

// The value of the header `name`, when the answer has exactly one.
inline std::optional<std::string> headerOf(const HttpAnswer& answer, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [key, value] : answer.headers) {
    if (key != name) continue;
    if (found) return std::nullopt;
    found = value;
  }
  return found;
}

// A JSON answer's body parsed back, or null when it is not JSON.
inline boost::json::value answerJson(const HttpAnswer& answer) {
  auto value = parseJsonText(answer.body);
  return value ? *value : boost::json::value();
}

class ApiTest : public ::testing::Test {
 protected:
  HttpAnswer post(std::string_view body) { return handleAPI(*app, "POST", body); }

  HttpAnswer act(std::string_view action, boost::json::object members = {}) {
    members["action"] = action;
    return post(writeJsonText(members, JsonLayout::compact));
  }

  // The compact status body, for comparing whole states before and after.
  std::string status() { return writeJsonText(statusPayload(*app), JsonLayout::compact); }

  std::string settingsPath() const { return app->configPath; }
  std::string autostartEntry() const { return root / "config/autostart/Tallywren.desktop"; }

  TempDir root;
  FakeClock clock{localInstant(2024, 5, 6, 10, 0)};
  std::unique_ptr<App> app = testApp(root, clock);
};

// The success and failure answers of the action interface, in full.
inline ::testing::AssertionResult isOk(const HttpAnswer& answer) {
  if (answer.status == 200 && answer.body == "{\"ok\":true}\n" &&
      headerOf(answer, "Content-Type") == "application/json")
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << answer.status << ", body " << answer.body;
}

inline ::testing::AssertionResult failsWith(const HttpAnswer& answer, std::string_view message) {
  std::string expected =
      "{\"error\":" + writeJsonText(boost::json::string(message), JsonLayout::compact) + ",\"ok\":false}\n";
  if (answer.status == 400 && answer.body == expected && headerOf(answer, "Content-Type") == "application/json")
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << answer.status << ", body " << answer.body;
}

inline void expectSameInstant(const Instant& actual, const Instant& expected) {
  EXPECT_EQ(actual.wall, expected.wall);
  EXPECT_EQ(actual.steady, expected.steady);
}

}  // namespace tallywren::testing
