// The server in this process, over real loopback sockets.
#include "web/http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>

#include "support/fake_clock.h"
#include "support/http_client.h"
#include "support/program.h"
#include "support/test_app.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;
using testing::HttpReply;

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto listening = HttpServer::listen(*app);
    ASSERT_TRUE(listening) << listening.error();
    server = *listening;
    app->server = server;
    server->serve();
    port = server->port();
  }

  std::string hostHeader() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

  testing::TempDir root;
  testing::FakeClock clock{testing::localInstant(2024, 5, 6, 10, 0)};
  std::unique_ptr<App> app = testing::testApp(root, clock);
  std::shared_ptr<HttpServer> server;
  std::uint16_t port = 0;
};

TEST_F(HttpServerTest, BusyLockHoldsUpOnlyTheInterface) {
  std::future<HttpReply> status;
  {
    std::lock_guard busy(app->mu);  // as a long reminder tick would
    status = std::async(std::launch::async, [&] { return testing::get(port, "/api/state"); });
    HttpReply page = testing::get(port, "/");
    EXPECT_EQ(page.status, 200);
    HttpReply logo = testing::get(port, "/assets/pow.svg");
    EXPECT_EQ(logo.status, 200);
    EXPECT_EQ(status.wait_for(0s), std::future_status::timeout) << "the status must wait for the lock";
  }
  HttpReply reply = status.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("content-type"), "application/json");
}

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
  testing::sendAll(idle, "GET / HTTP/1.1\r\n");  // a header that never ends
  server->close();
  EXPECT_EQ(testing::readReply(idle, 3s).status, 0);
  char byte;
  EXPECT_EQ(::recv(idle, &byte, 1, 0), 0) << "the connection must be closed, not left waiting";
  ::close(idle);
  EXPECT_TRUE(testing::eventually([&] {
    int fd = testing::connectLoopback(port);
    if (fd >= 0) ::close(fd);
    return fd < 0;
  }));
}

TEST_F(HttpServerTest, HeaderTimeOutCountsFromTheStartOfTheRequest) {
  int fd = testing::connectLoopback(port);
  ASSERT_GE(fd, 0);
  auto start = std::chrono::steady_clock::now();
  testing::sendAll(fd, "GET / HTTP/1.1\r\n" + hostHeader() + "X-Slow: ");
  // One byte every 400 ms: each read is quick, the header as a whole is not.
  bool closed = false;
  for (size_t i = 0; i < 40 && !closed; ++i) {
    if (::send(fd, "a", 1, MSG_NOSIGNAL) != 1) closed = true;
    std::this_thread::sleep_for(400ms);
    char byte;
    if (::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) closed = true;
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  ::close(fd);
  EXPECT_TRUE(closed);
  EXPECT_GE(elapsed, 4500ms);
  EXPECT_LT(elapsed, 8s);
}

}  // namespace
}  // namespace tallywren
