// Many clients and the reminder ticks on one application at once: every
// answer stays right, nothing locks up, and nothing piles up.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reminders/editor_probe.h"
#include "app/show_reminder.h"
#include "reminders/reminder_tick.h"
#include "support/fake_clock.h"
#include "support/fake_editor.h"
#include "support/http_client.h"
#include "support/program.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "web/http_server.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;

// What this process holds; each must be the same after the soak as before.
struct Footprint {
  int openFiles = 0;
  int threads = 0;
  long rssKiB = 0;
};

Footprint footprint() {
  Footprint f;
  f.openFiles = static_cast<int>(testing::namesIn("/proc/self/fd").size());
  f.threads = static_cast<int>(testing::namesIn("/proc/self/task").size());
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) f.rssKiB = std::stol(line.substr(6));
  return f;
}

// Children of this process that ended and were never reaped.
int zombieChildren() {
  int zombies = 0;
  const std::string self = std::to_string(::getpid());
  DIR* proc = ::opendir("/proc");
  while (const dirent* entry = ::readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold spaces and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state, parent;
    rest >> state >> parent;
    zombies += state == "Z" && parent == self;
  }
  ::closedir(proc);
  return zombies;
}

struct Call {
  const char* method;
  const char* target;
  const char* body;
  int status;
};

// What the clients send, each with the only answer it may get. Every change
// is written through to disk with fsync, so reads make up most of the mix.
const Call kReads[] = {
    {"GET", "/api/state", "", 200},
    {"GET", "/", "", 200},
    {"GET", "/api/state/", "", 200},
    {"GET", "/assets/pow.svg", "", 200},
    {"GET", "/assets/../settings.json", "", 404},
};
const Call kChanges[] = {
    {"POST", "/api/action", R"({"action":"checked-in"})", 200},
    {"POST", "/api/action", R"({"action":"toggle-pause"})", 200},
    {"POST", "/api/action", R"({"action":"break-10"})", 200},
    {"POST", "/api/state", R"({"action":"resume"})", 200},
    {"POST", "/api/action", R"({"action":"remind-15"})", 200},
    {"POST", "/api/action", R"({"action":"checked-out"})", 200},
    {"POST", "/api/action", R"({"action":"enable-today"})", 200},
    {"POST", "/api/action", R"({"action":"save-settings","config":{"reminderMinutes":1,"cooldownMinutes":2}})", 200},
    {"POST", "/api/action", R"({"action":"save-settings","config":{"reminderMinutes":0}})", 400},
    {"POST", "/api/action", R"({"action":"no-such-action"})", 400},
};

// Every fourth request of a client is a change.
const Call& nthCall(int client, int n) {
  if (n % 4 == 3) return kChanges[(n / 4 + client) % std::size(kChanges)];
  return kReads[(n + client) % std::size(kReads)];
}

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto listening = HttpServer::listen(*app);
    ASSERT_TRUE(listening) << listening.error();
    app->server = *listening;
    (*listening)->serve();
    port = app->server->port();
  }

  // Sends `requests` requests from each of `clients` threads while the
  // reminder ticks run, which go on until they have shown `reminders` more
  // reminders; returns the wrong answers seen.
  std::vector<std::string> soak(int clients, int requests, int reminders);

  testing::StubTools tools;
  testing::ScopedEnv path{"PATH", tools.bin().c_str()};
  testing::TempDir root;
  testing::FakeClock clock{testing::localInstant(2024, 5, 6, 9, 0)};
  std::unique_ptr<App> app = testing::testApp(root, clock);
  std::uint16_t port = 0;
  int remindersShown = 0;
};

std::vector<std::string> SoakTest::soak(int clients, int requests, int reminders) {
  std::atomic<bool> clientsDone = false;
  // The editor comes and goes while the clock runs a minute per tick.
  std::thread ticks([&] {
    ProcEditorProbe probe(clock);
    std::optional<testing::FakeEditorProcess> editor;
    const int enough = remindersShown + reminders;
    for (int tick = 0; !clientsDone || (remindersShown < enough && tick < 20'000); ++tick) {
      if (tick % 20 == 0) editor.reset();
      if (tick % 20 == 5) editor.emplace();
      std::optional<Reminder> chosen;
      {
        std::lock_guard lock(app->mu);
        if (clientsDone) {  // lift what the last clients left holding reminders back
          app->rt.Paused = false;
          app->rt.BreakUntil.reset();
          app->state.CheckoutDate.clear();
        }
        clock.advance(1min);
        chosen = reminderTick(*app, clock.now(), probe);
      }
      if (chosen) {
        showReminder(port, *chosen);
        ++remindersShown;
      }
      std::this_thread::sleep_for(2ms);
    }
  });

  std::mutex wrongMutex;
  std::vector<std::string> wrong;
  std::vector<std::thread> senders;
  for (int c = 0; c < clients; ++c) {
    senders.emplace_back([&, c] {
      for (int i = 0; i < requests; ++i) {
        const Call& call = nthCall(c, i);
        testing::HttpReply reply = std::string(call.method) == "GET" ? testing::get(port, call.target)
                                                                      : testing::post(port, call.target, call.body);
        if (reply.status == call.status) continue;
        std::lock_guard lock(wrongMutex);
        wrong.push_back(std::string(call.target) + " " + call.body + " -> " + std::to_string(reply.status) + " " +
                        reply.body);
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  clientsDone = true;
  ticks.join();
  return wrong;
}

constexpr int kRequestsPerClient = 1000;
constexpr int kReminders = 200;

TEST_F(SoakTest, ManyClientsWithTicksStayCorrectAndFlat) {
  EXPECT_EQ(soak(16, 40, 0), std::vector<std::string>{});  // warms up every path
  // Started tools end on their own; let the last ones finish.
  ASSERT_TRUE(testing::eventually([] { return zombieChildren() == 0; }));
  Footprint before = footprint();
  int shownBefore = remindersShown;

  EXPECT_EQ(soak(16, kRequestsPerClient, kReminders), std::vector<std::string>{});
  EXPECT_GE(remindersShown - shownBefore, kReminders);
  EXPECT_TRUE(testing::eventually([] { return zombieChildren() == 0; })) << zombieChildren() << " zombies";
  // The server closes its side of each connection a moment after the answer.
  EXPECT_TRUE(testing::eventually([&] { return footprint().openFiles == before.openFiles; }))
      << footprint().openFiles << " open files, " << before.openFiles << " before";
  Footprint after = footprint();
  EXPECT_EQ(after.threads, before.threads);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Sanitizers hold freed memory back on purpose.
  EXPECT_LT(after.rssKiB - before.rssKiB, 2048) << before.rssKiB << " KiB before, " << after.rssKiB << " after";
#endif
}

}  // namespace
}  // namespace tallywren
