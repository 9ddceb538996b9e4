// A process killed at any moment leaves each data file whole: the old record
// or the new one, never a mix or a shortened file.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <random>
#include <thread>

#include "model/config.h"
#include "model/record_file.h"
#include "model/state.h"
#include "support/http_client.h"
#include "support/program.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;

// The two settings records the client saves in turn; each pairs a name with
// an interval, so that a file mixing two saves would show.
struct Saved {
  const char* name;
  int cooldown;
};
constexpr Saved kSaves[] = {{"Alpha", 30}, {"Beta", 90}};

std::string saveRequest(const Saved& saved) {
  return std::string(R"({"action":"save-settings","config":{"option1Name":")") + saved.name +
         R"(","cooldownMinutes":)" + std::to_string(saved.cooldown) + "}}";
}

// Saves settings and changes the day record until the server stops
// answering; counts the answered requests in `answered`.
void saveUntilKilled(std::uint16_t port, const std::atomic<bool>& killed, std::atomic<int>& answered) {
  const std::string requests[] = {saveRequest(kSaves[0]), R"({"action":"checked-in"})", saveRequest(kSaves[1]),
                                  R"({"action":"checked-out"})", R"({"action":"enable-today"})"};
  for (size_t i = 0; !killed; ++i) answered += testing::post(port, "/api/action", requests[i % 5]).status == 200;
}

void expectWholeSettings(const std::string& path) {
  if (!std::filesystem::exists(path)) return;  // no save finished yet
  Config cfg = defaultConfig();
  auto read = readJSON(path, cfg);
  ASSERT_TRUE(read) << read.error() << "\n" << testing::readTextFile(path);
  const Config defaults = defaultConfig();
  bool isDefault = cfg.Option1Name == defaults.Option1Name && cfg.CooldownMinutes == defaults.CooldownMinutes;
  bool isSaved = std::ranges::any_of(
      kSaves, [&](const Saved& s) { return cfg.Option1Name == s.name && cfg.CooldownMinutes == s.cooldown; });
  EXPECT_TRUE(isDefault || isSaved) << testing::readTextFile(path);
}

// "", or a school-day key such as "2024-05-06".
bool isDayOrEmpty(const std::string& text) {
  if (text.empty()) return true;
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i == 4 || i == 7 ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

void expectWholeState(const std::string& path) {
  if (!std::filesystem::exists(path)) return;  // no action finished yet
  State state;
  auto read = readJSON(path, state);
  ASSERT_TRUE(read) << read.error() << "\n" << testing::readTextFile(path);
  for (const std::string* field : {&state.DoneDate, &state.CheckoutDate, &state.ScheduledCheckoutReminderDate})
    EXPECT_TRUE(isDayOrEmpty(*field)) << testing::readTextFile(path);
}

TEST(CrashSafety, KilledWhileSavingLeavesWholeFiles) {
  testing::TempDir home;
  testing::StubTools tools;
  const std::string dataDir = home / ".config/tallywren";
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> extraMicros(0, 20'000);

  for (int round = 0; round < 200; ++round) {
    std::filesystem::remove(dataDir + "/port");  // a killed process leaves its own behind
    testing::Program program({"--background"}, {home.path(), tools.bin(), std::nullopt});
    std::uint16_t port = testing::waitForPort(dataDir);
    ASSERT_NE(port, 0) << program.wait(0ms).err;

    std::atomic<bool> killed = false;
    std::atomic<int> answered = 0;
    std::thread client([&] { saveUntilKilled(port, killed, answered); });
    // Killed once the saves are under way, at a random point among them.
    bool saving = testing::eventually([&] { return answered > 0; });
    std::this_thread::sleep_for(std::chrono::microseconds(extraMicros(random)));
    ::kill(program.pid(), SIGKILL);
    program.wait();
    killed = true;
    client.join();
    ASSERT_TRUE(saving) << "no request was answered";

    SCOPED_TRACE("round " + std::to_string(round));
    expectWholeSettings(dataDir + "/settings.json");
    expectWholeState(dataDir + "/state.json");
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tallywren
