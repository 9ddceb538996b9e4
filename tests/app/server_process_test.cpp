// The running program's local server, spoken to over HTTP.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>

#include "support/http_client.h"
#include "support/program.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;
using testing::fileExists;
using testing::HttpReply;
using testing::Program;
using testing::ProgramEnv;

// Fixture: start() launches the program and stores the served port in `port`, which the tests then
// use for every request.
class ServerProcessTest : public ::testing::Test {
 protected:
  ProgramEnv env() const { return {home.path(), tools.bin(), std::nullopt}; }
  std::string dataDir() const { return home / ".config/tallywren"; }

  // Starts the program and waits until it serves.
  std::unique_ptr<Program> start(const std::vector<std::string>& args = {}) {
    auto program = std::make_unique<Program>(args, env());
    port = testing::waitForPort(dataDir());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_NE(port, 0) << program->wait(0ms).err;
    return program;
  }

  testing::TempDir home;
  testing::StubTools tools;
  std::uint16_t port = 0;
};

TEST_F(ServerProcessTest, ServesThePageTheImagesAndThePortFile) {
  auto program = start();
  // The port file holds the port in decimal and has mode 0600.
  EXPECT_EQ(testing::readTextFile(dataDir() + "/port"), std::to_string(port));
  EXPECT_EQ(testing::fileMode(dataDir() + "/port"), 0600u);

  // Each of these targets gets the same HTML page with no-store and DENY headers, including
  // "/api/state/" with its trailing slash, "/favicon.ico" and bare "/assets".
  for (const char* target : {"/", "/?mode=checkin", "/api/state/", "/favicon.ico", "/assets"}) {
    HttpReply page = testing::get(port, target);
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8") << target;
    EXPECT_EQ(page.header("cache-control"), "no-store") << target;
    EXPECT_EQ(page.header("x-frame-options"), "DENY") << target;
    EXPECT_NE(page.body.find("<title>Tallywren</title>"), std::string::npos) << target;
  }
  // A POST to "/" is answered with the page too.
  EXPECT_EQ(testing::post(port, "/", "").status, 200);

  HttpReply logo = testing::get(port, "/assets/cot.svg");
  EXPECT_EQ(logo.status, 200);
  EXPECT_EQ(logo.header("content-type"), "image/svg+xml");
  HttpReply icon = testing::get(port, "/assets/tallywren.png");
  EXPECT_EQ(icon.header("content-type"), "image/png");
  // The icon body must begin with the PNG file signature.
  EXPECT_TRUE(icon.body.starts_with("\x89PNG\r\n\x1a\n"));

  // The page's own file is not reachable under /assets; the 404 is plain text with nosniff.
  HttpReply missing = testing::get(port, "/assets/ui.html");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "404 page not found\n");
  EXPECT_EQ(missing.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(missing.header("x-content-type-options"), "nosniff");
}

TEST_F(ServerProcessTest, RefusesForeignHostsAndCrossSitePosts) {
  auto program = start();
  // Right port but a foreign host name in Host: refused with 403 and the body "forbidden\n".
  HttpReply rebound = testing::sendRaw(port, "GET /api/state HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) +
                                                 "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(rebound.status, 403);
  EXPECT_EQ(rebound.body, "forbidden\n");

  // A POST carrying a foreign Origin is refused before the action runs, so no state.json appears.
  HttpReply crossSite = testing::post(port, "/api/action", R"({"action":"checked-out"})",
                                      "Origin: https://evil.example\r\n");
  EXPECT_EQ(crossSite.status, 403);
  EXPECT_FALSE(fileExists(dataDir() + "/state.json"));

  std::string ownOrigin = "Origin: http://localhost:" + std::to_string(port) + "\r\n";
  EXPECT_EQ(testing::post(port, "/api/action", R"({"action":"checked-out"})", ownOrigin).status, 200);
  EXPECT_TRUE(fileExists(dataDir() + "/state.json"));
}

// What a request sent by user nobody gets back, through setpriv and bash's
// own TCP connections; `request` is written with printf escapes.
std::string sendAsNobody(std::uint16_t port, const std::string& request) {
  // setpriv switches to user nobody and group nogroup; bash opens a TCP socket on fd 3, printf
  // writes the request with its escapes expanded, and cat reads the reply for at most 5 seconds.
  // 2>&1 folds any errors into the returned text.
  std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- bash -c 'exec 3<>/dev/tcp/127.0.0.1/" +
                        std::to_string(port) + " && printf \"" + request + "\" >&3 && timeout 5 cat <&3' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  // Reads until fread returns 0, at end of output once the pipe closes.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

TEST_F(ServerProcessTest, AnotherUsersProgramsAreRefusedBeforeTheirRequestIsRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a client as another user";
  auto program = start({"--background"});
  // The doubled backslashes reach printf as the two characters \r\n, which printf turns into CR
  // LF.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\\r\\n";
  const std::string requests[] = {
      "GET /api/state HTTP/1.1\\r\\n" + host + "\\r\\n",
      "GET / HTTP/1.1\\r\\n" + host + "\\r\\n",
      "POST /api/action HTTP/1.1\\r\\n" + host + "Content-Length: 23\\r\\n\\r\\n{\\\"action\\\":\\\"checked-in\\\"}",
      "POST /api/action HTTP/1.1\\r\\n" + host + "Content-Length: 17\\r\\n\\r\\n{\\\"action\\\":\\\"exit\\\"}",
      "",  // nothing at all: the refusal does not wait for a request
  };
  // Each request gets the same 403, including the empty one. A check-in action and an exit action
  // are among those refused.
  for (const std::string& request : requests) {
    std::string answer = sendAsNobody(port, request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 Forbidden\r\n")) << request << "\n" << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\nforbidden\n")) << request << "\n" << answer;
  }
  // The program is still running and state.json was not written, so neither the check-in nor the
  // exit took effect.
  EXPECT_TRUE(program->running());
  EXPECT_FALSE(fileExists(dataDir() + "/state.json"));
  // The user's own client is served as before.
  EXPECT_EQ(testing::get(port, "/api/state").status, 200);
}

TEST_F(ServerProcessTest, ActionsChangeTheStatusAndTheirFiles) {
  auto program = start();
  // A POST to /api/state runs an action just as /api/action does, and a GET of /api/action returns
  // the status, so both paths serve both methods.
  HttpReply checkedOut = testing::post(port, "/api/state", R"({"action":"checked-out"})");
  EXPECT_EQ(checkedOut.status, 200);
  EXPECT_EQ(checkedOut.header("content-type"), "application/json");
  EXPECT_EQ(checkedOut.body, "{\"ok\":true}\n");

  HttpReply status = testing::get(port, "/api/action");
  EXPECT_NE(status.body.find("\"checkedOutToday\":true"), std::string::npos) << status.body;
  EXPECT_NE(status.body.find("\"checkedInToday\":false"), std::string::npos) << status.body;
  std::string state = testing::readTextFile(dataDir() + "/state.json");
  // state.json is written with two-space indentation, doneDate first (empty here, with no
  // check-in) and then checkoutDate.
  EXPECT_TRUE(state.starts_with("{\n  \"doneDate\": \"\",\n  \"checkoutDate\": \"")) << state;

  // Action names are case sensitive: "Exit" is unknown and gets 400.
  HttpReply unknown = testing::post(port, "/api/action", R"({"action":"Exit"})");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, "{\"error\":\"unknown action\",\"ok\":false}\n");
  // PUT is refused with the body "method not allowed\n".
  EXPECT_EQ(testing::sendRaw(port, "PUT /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                .body,
            "method not allowed\n");
}

TEST_F(ServerProcessTest, PageOpensUnlessStartedQuietly) {
  struct Case {
    std::vector<std::string> args;
    const char* settings;  // nullptr: none
    bool opened;
  };
  // A plain start opens the page and --background does not, unless settings turn backgroundEnabled
  // off, in which case the page opens anyway.
  const Case cases[] = {
      {{}, nullptr, true},
      {{"--background"}, nullptr, false},
      {{"--background"}, R"({"backgroundEnabled": false})", true},
  };
  for (const Case& c : cases) {
    // Each case gets its own home and stub tools, so the xdg-open calls of different cases never
    // mix.
    testing::TempDir caseHome;
    testing::StubTools caseTools;
    if (c.settings) {
      std::filesystem::create_directories(caseHome / ".config/tallywren");
      testing::writeTextFile(caseHome / ".config/tallywren/settings.json", c.settings);
    }
    Program program(c.args, {caseHome.path(), caseTools.bin(), std::nullopt});
    std::uint16_t casePort = testing::waitForPort(caseHome / ".config/tallywren");
    ASSERT_NE(casePort, 0);
    // The page is opened right after serving starts; an answered request
    // shows that moment has passed.
    ASSERT_EQ(testing::get(casePort, "/").status, 200);
    // Waits up to 10 s when a call is expected but only 300 ms when none is, which keeps the quiet
    // case short.
    auto calls = caseTools.waitForCalls("xdg-open", 1, c.opened ? 10s : 300ms);
    if (c.opened) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0], std::vector<std::string>{"http://127.0.0.1:" + std::to_string(casePort) + "/"});
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST_F(ServerProcessTest, ExitStopsInOrderOnceHoweverManyExitsArrive) {
  auto program = start({"--background"});
  // Text after the JSON object does not make the action fail; both exits are answered with ok.
  HttpReply first = testing::post(port, "/api/action", R"({"action":"exit"} and whatever follows)");
  HttpReply second = testing::post(port, "/api/action", R"({"action":"exit"})");
  EXPECT_EQ(first.body, "{\"ok\":true}\n");
  EXPECT_EQ(second.body, "{\"ok\":true}\n");

  auto result = program->wait(5s);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out + result.err, "");
  // Exiting removes the port file and stops listening, so a connection to the old port fails (-1).
  EXPECT_FALSE(fileExists(dataDir() + "/port"));
  EXPECT_EQ(testing::connectLoopback(port), -1);

  // The lock went with the process: a new start serves at once.
  auto next = start({"--background"});
  EXPECT_EQ(testing::get(port, "/api/state").status, 200);
}

}  // namespace
}  // namespace tallywren
