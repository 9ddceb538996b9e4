// The server in this process, over real loopback sockets.
#include "web/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "support/fake_clock.h"
#include "support/http_client.h"
#include "support/program.h"
#include "support/test_app.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;
using testing::HttpReply;

// Runs a real HttpServer on loopback over the fixture's app. It keeps the server both in the app
// and in the fixture, so the tests can call close() and read port().
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto listening = HttpServer::listen(*app);
    // If listening fails, SetUp stops here, the error is printed, and the test body does not run.
    ASSERT_TRUE(listening) << listening.error();
    server = *listening;
    app->server = server;
    server->serve();
    port = server->port();
  }

  // Requests written by hand need this exact Host; the router answers any other host with 403.
  std::string hostHeader() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

  testing::TempDir root;
  testing::FakeClock clock{testing::localInstant(2024, 5, 6, 10, 0)};
  std::unique_ptr<App> app = testing::testApp(root, clock);
  std::shared_ptr<HttpServer> server;
  std::uint16_t port = 0;
};

// While app->mu is held, the status request must stay pending, yet the page and an asset are still
// answered. After the lock is released, the pending request finishes with a JSON 200.
TEST_F(HttpServerTest, BusyLockHoldsUpOnlyTheInterface) {
  std::future<HttpReply> status;
  {
    std::lock_guard busy(app->mu);  // as a long reminder tick would
    status = std::async(std::launch::async, [&] { return testing::get(port, "/api/state"); });
    HttpReply page = testing::get(port, "/");
    EXPECT_EQ(page.status, 200);
    HttpReply logo = testing::get(port, "/assets/pow.svg");
    EXPECT_EQ(logo.status, 200);
    // wait_for(0s) only confirms that the request has not finished yet. The timeout status is what
    // proves it is blocked.
    EXPECT_EQ(status.wait_for(0s), std::future_status::timeout) << "the status must wait for the lock";
  }
  HttpReply reply = status.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("content-type"), "application/json");
}

// HEAD announces a non-zero length but sends no body. The GET on the same socket then proves two
// things: the connection stayed open, and no stray body bytes came before the second reply.
TEST_F(HttpServerTest, KeepsConnectionsAliveAndAnswersHeadWithoutBody) {
  int fd = testing::connectLoopback(port);
  ASSERT_GE(fd, 0);
  testing::sendAll(fd, "HEAD / HTTP/1.1\r\n" + hostHeader() + "\r\n");
  HttpReply head = testing::readReply(fd, 2s);
  EXPECT_EQ(head.status, 200);
  EXPECT_NE(head.header("content-length"), "0");
  EXPECT_EQ(head.body, "");
  testing::sendAll(fd, "GET /api/state HTTP/1.1\r\n" + hostHeader() + "\r\n");
  HttpReply second = testing::readReply(fd, 2s);
  EXPECT_EQ(second.status, 200);
  EXPECT_TRUE(second.body.starts_with("{\"autostart\":")) << second.body;
  ::close(fd);
}

TEST_F(HttpServerTest, BodyIsCutAtOneMebibyteAndTheClientStillGetsItsAnswer) {
  // 2 << 20 is 2,097,152 bytes, twice the 1 MiB limit.
  std::string padding(2 << 20, 'x');
  struct Case {
    std::string body;
    int status;
    bool paused;
  };
  const Case cases[] = {
      // The first value ends inside the limit; the rest is never read.
      {R"({"action":"toggle-pause"})" + padding, 200, true},
      // The value is cut off by the limit.
      {R"({"action":"toggle-pause","pad":")" + padding + "\"}", 400, true},
  };
  // The cases share one app and run in order. The first toggles pause on. The second is cut off at
  // the limit, gets 400, and leaves pause on.
  for (const Case& c : cases) {
    HttpReply reply = testing::post(port, "/api/action", c.body);
    EXPECT_EQ(reply.status, c.status);
    std::lock_guard lock(app->mu);
    EXPECT_EQ(app->rt.Paused, c.paused);
  }
}

TEST_F(HttpServerTest, CloseCutsOffOpenConnectionsAndTheListener) {
  int idle = testing::connectLoopback(port);
  ASSERT_GE(idle, 0);
  // There is no blank line, so the server still waits for the rest of the header when close() is
  // called.
  testing::sendAll(idle, "GET / HTTP/1.1\r\n");  // a header that never ends
  server->close();
  // Status 0 means no reply arrived; recv then returns 0 for end of stream rather than blocking.
  EXPECT_EQ(testing::readReply(idle, 3s).status, 0);
  char byte;
  EXPECT_EQ(::recv(idle, &byte, 1, 0), 0) << "the connection must be closed, not left waiting";
  ::close(idle);
  // The listener may take a moment to close, so connecting is retried until it fails.
  EXPECT_TRUE(testing::eventually([&] {
    int fd = testing::connectLoopback(port);
    if (fd >= 0) ::close(fd);
    return fd < 0;
  }));
}

// The deadline applies to the whole header. Sending one byte every 400 ms keeps each read short,
// but the server must close within 4.5 to 8 s of the start. The loop would run for up to 16 s.
TEST_F(HttpServerTest, HeaderTimeOutCountsFromTheStartOfTheRequest) {
  int fd = testing::connectLoopback(port);
  ASSERT_GE(fd, 0);
  auto start = std::chrono::steady_clock::now();
  testing::sendAll(fd, "GET / HTTP/1.1\r\n" + hostHeader() + "X-Slow: ");
  // One byte every 400 ms: each read is quick, the header as a whole is not.
  bool closed = false;
  for (size_t i = 0; i < 40 && !closed; ++i) {
    // MSG_NOSIGNAL turns writing to a closed socket into a failed send instead of SIGPIPE.
    if (::send(fd, "a", 1, MSG_NOSIGNAL) != 1) closed = true;
    std::this_thread::sleep_for(400ms);
    char byte;
    // With MSG_DONTWAIT, recv returns 0 only at end of stream. When nothing has arrived yet, it
    // returns -1 without waiting.
    if (::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) closed = true;
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  ::close(fd);
  EXPECT_TRUE(closed);
  EXPECT_GE(elapsed, 4500ms);
  EXPECT_LT(elapsed, 8s);
}

// Whether the server has closed or reset `fd`, seen without reading from it.
bool closedByServer(int fd) {
  // No events are requested; poll still reports POLLHUP and POLLERR. A timeout of 0 makes the
  // check never wait.
  pollfd wait{fd, 0, 0};
  return ::poll(&wait, 1, 0) == 1 && (wait.revents & (POLLHUP | POLLERR));
}

// Builds only the header of an action post. The Content-Length is announced, but no body follows.
// The extra lines go before the closing blank line, so they can add or repeat header fields.
std::string postHeader(std::uint16_t port, size_t contentLength, const std::string& extra = "") {
  return "POST /api/action HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(contentLength) + "\r\n" + extra +
         "\r\n";
}

// Four clients each hold a connection in a different way. Each must be cut by a deadline between
// 4.5 and 15 s, while the page keeps answering new clients every 250 ms.
TEST_F(HttpServerTest, ClientsThatHoldTheirConnectionAreCutAtTheirDeadline) {
  struct Case {
    const char* name;
    std::function<void(int fd)> behave;  // what the client does after connecting, at most a few seconds
    int receiveBuffer = 0;               // a small one fills at once when the client never reads
  };
  std::string page = "GET / HTTP/1.1\r\n" + hostHeader() + "\r\n";
  std::string pipelined;
  for (int i = 0; i < 64; ++i) pipelined += page;
  const Case cases[] = {
      {"header then no body", [&](int fd) { testing::sendAll(fd, postHeader(port, 100)); }},
      {"part of a body",
       [&](int fd) { testing::sendAll(fd, postHeader(port, 1 << 20) + std::string(1000, ' ')); }},
      {"body trickled a byte at a time",
       [&](int fd) {
         testing::sendAll(fd, postHeader(port, 100));
         for (int i = 0; i < 15; ++i) {
           ::send(fd, " ", 1, MSG_NOSIGNAL);
           std::this_thread::sleep_for(400ms);
         }
       }},
      {"answers never read", [&](int fd) { testing::sendAll(fd, pipelined); }, 4096},
  };
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  std::vector<int> fds;
  // The time since start at which each client was first seen closed. It stays empty if the client
  // is never seen closed.
  std::vector<std::optional<std::chrono::steady_clock::duration>> closedAfter(std::size(cases));
  for (const Case& c : cases) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The buffer is set before connect, so it applies to this connection.
    if (c.receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &c.receiveBuffer, sizeof c.receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fds.push_back(fd);
    // Each client acts on its own thread, so all four run against the server at once.
    clients.emplace_back(c.behave, fd);
  }
  // The page answers all the while.
  int pages = 0;
  while (std::chrono::steady_clock::now() - start < 20s) {
    for (size_t i = 0; i < fds.size(); ++i)
      if (!closedAfter[i] && closedByServer(fds[i])) closedAfter[i] = std::chrono::steady_clock::now() - start;
    // The loop ends as soon as all four are closed; otherwise it stops after 20 s.
    if (std::ranges::all_of(closedAfter, [](const auto& after) { return after.has_value(); })) break;
    EXPECT_EQ(testing::get(port, "/").status, 200) << "page " << pages;
    ++pages;
    std::this_thread::sleep_for(250ms);
  }
  // The threads are joined before their sockets are closed, so no thread sends on a closed
  // descriptor.
  for (std::thread& client : clients) client.join();
  for (size_t i = 0; i < fds.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ::close(fds[i]);
    ASSERT_TRUE(closedAfter[i]) << "still open after 20 s";
    // Cut by a deadline of 5 s, not at once by some error.
    EXPECT_GE(*closedAfter[i], 4500ms);
    EXPECT_LT(*closedAfter[i], 15s);
  }
}

// With 100 idle connections plus one page request, the page must be answered at once. Between 37
// and 40 of the oldest connections are cut, and the newest 60 stay open.
TEST_F(HttpServerTest, WhenEveryPlaceIsTakenANewClientTakesTheLongestWaiting) {
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(testing::connectLoopback(port));
    ASSERT_GE(idle.back(), 0);
  }
  HttpReply page = testing::get(port, "/");
  EXPECT_EQ(page.status, 200) << "the page must not wait for idle clients to time out";
  // The newest connections hold the places; the oldest made way for them.
  ASSERT_TRUE(testing::eventually([&] { return closedByServer(idle[36]); }, 2s));
  size_t cut = std::ranges::count_if(idle, closedByServer);
  EXPECT_GE(cut, 37u);
  EXPECT_LE(cut, 40u);
  EXPECT_TRUE(std::all_of(idle.end() - 60, idle.end(), [](int fd) { return !closedByServer(fd); }));
  for (int fd : idle) ::close(fd);
}

// Each header announces a body that never comes, and sendRaw gives up after 3 s. Answering within
// 3 s therefore proves the refusal is based on the header alone.
TEST_F(HttpServerTest, ForeignRequestsAreRefusedAsSoonAsTheHeaderIsIn) {
  const std::string port = std::to_string(this->port);
  struct Case {
    std::string header;  // announces a body that never comes
    int status;
  };
  // A foreign Origin or Host gets 403. A repeated Host or Origin gets 400, even when the copies
  // differ only in case or both name this server.
  const Case cases[] = {
      {postHeader(this->port, 1 << 20, "Origin: https://evil.example\r\n"), 403},
      {"POST /api/action HTTP/1.1\r\nHost: evil.example:" + port + "\r\nContent-Length: 1000\r\n\r\n", 403},
      {postHeader(this->port, 100, "Host: 127.0.0.1:" + port + "\r\n"), 400},
      {postHeader(this->port, 100, "Origin: http://127.0.0.1:" + port + "\r\nOrigin: https://evil.example\r\n"),
       400},
      {postHeader(this->port, 100, "origin: http://127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:" + port +
                                       "\r\n"),
       400},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nhost: evil.example\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    HttpReply reply = testing::sendRaw(this->port, c.header, 3s);
    EXPECT_EQ(reply.status, c.status) << c.header;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.header;
  }
  std::lock_guard lock(app->mu);
  // Since every case was refused, no action ran, and pause is still off.
  EXPECT_FALSE(app->rt.Paused);
}

// The 100 Continue answer must come before the body, and the Expect value is matched without
// regard to case. A foreign origin gets 403 straight away without 100. Without Expect, nothing
// arrives within 1 s, so the body is sent and the answer read afterwards.
TEST_F(HttpServerTest, ExpectContinueIsAnsweredBeforeTheBody) {
  const std::string body = R"({"action":"toggle-pause"})";
  const std::string foreign = "Origin: https://evil.example\r\n";
  struct Case {
    std::string header;
    bool continues;  // a 100 Continue comes before the body is sent
    int status;
  };
  const Case cases[] = {
      {postHeader(port, body.size(), "Expect: 100-continue\r\n"), true, 200},
      {postHeader(port, body.size(), "Expect: 100-Continue\r\n"), true, 200},
      {postHeader(port, body.size(), foreign + "Expect: 100-continue\r\n"), false, 403},
      {postHeader(port, body.size()), false, 200},
  };
  for (const Case& c : cases) {
    int fd = testing::connectLoopback(port);
    ASSERT_GE(fd, 0);
    testing::sendAll(fd, c.header);
    HttpReply first = testing::readReply(fd, 1s);
    if (c.continues) {
      EXPECT_EQ(first.status, 100) << c.header;
      testing::sendAll(fd, body);
      first = testing::readReply(fd, 3s);
    } else if (first.status == 0) {
      testing::sendAll(fd, body);  // waited for the body, as without Expect
      first = testing::readReply(fd, 3s);
    }
    EXPECT_EQ(first.status, c.status) << c.header;
    ::close(fd);
  }
}

// Every answer carries Cross-Origin-Resource-Policy: same-origin, including answers for a missing
// asset, a wrong method, a foreign host, a broken escape and a header with a 20000-byte line.
TEST_F(HttpServerTest, EveryAnswerForbidsUseByOtherSites) {
  const std::string host = hostHeader();
  const std::string requests[] = {
      "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
      "GET /assets/pow.svg HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
      "GET /assets/tallywren.png HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
      "GET /assets/none.png HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
      "GET /api/state HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
      "PUT /api/state HTTP/1.1\r\n" + host + "Content-Length: 0\r\nConnection: close\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n",
      "GET /%zz HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
      "GET / HTTP/1.1\r\n" + host + "X-Long: " + std::string(20000, 'a') + "\r\n\r\n",
  };
  for (const std::string& request : requests) {
    HttpReply reply = testing::sendRaw(port, request);
    EXPECT_NE(reply.status, 0) << request.substr(0, 60);
    EXPECT_EQ(reply.header("cross-origin-resource-policy"), "same-origin") << request.substr(0, 60);
  }
}

}  // namespace
}  // namespace tallywren
