/*
 * Tests the ways of finding which user owns the client end of a loopback TCP connection: netlink,
 * a /proc/net/tcp-style table, and socketOwner, which the table calls "either". The fixture
 * listens on a kernel-chosen loopback port. Each test connects, accepts, and hands the two
 * addresses seen by accept to every way in turn. A forked child that switches to kNobody shows
 * that another user is reported, and a client that closed before accept must give an error.
 */
#include "os/socket_owner.h"

#include <arpa/inet.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "os/unique_fd.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;

// The uid and gid the forked client switches to; FindsAnotherUser expects the lookup to report
// this number.
constexpr uid_t kNobody = 65534;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

UniqueFd connectTo(const sockaddr_in& address) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // A failed connect resets the descriptor, so callers check valid() instead of an error code.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fd.reset();
  return fd;
}

// A child process that connects as user nobody and keeps its socket open
// until it is killed at scope end.
class ClientAsNobody {
 public:
  explicit ClientAsNobody(const sockaddr_in& server) {
    int ready[2];
    // When the pipe cannot be made, no child is forked, pid_ stays -1 and connected_ stays false,
    // so the test's assertion fails instead of blocking.
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      // Groups are cleared first and the uid changes last, since after the uid change the process
      // could no longer change the others; if any step fails the child reports not connected.
      bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                     ::setresuid(kNobody, kNobody, kNobody) == 0;
      UniqueFd fd = dropped ? connectTo(server) : UniqueFd();
      char connected = fd.valid() ? 1 : 0;
      // One byte tells the parent whether the connect succeeded; the child then waits in pause for
      // the destructor's SIGKILL, keeping its socket open.
      [[maybe_unused]] ssize_t ignored = ::write(ready[1], &connected, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char connected = 0;
    // Blocks until the child has written, so the connection is queued before the test accepts; a
    // short read, such as when the child dies first, counts as not connected.
    connected_ = ::read(ready[0], &connected, 1) == 1 && connected == 1;
    ::close(ready[0]);
  }
  ~ClientAsNobody() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool connected() const { return connected_; }

 private:
  pid_t pid_ = -1;
  bool connected_ = false;
};

class SocketOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the kernel choose a free port; getsockname then reads the chosen one into server
    // for clients to connect to.
    sockaddr_in any = loopback(0);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(::listen(listener.get(), 8), 0);
    socklen_t length = sizeof server;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&server), &length);
  }

  // The ends of the next connection in the listener's queue, as accept sees them.
  ConnectionEnds acceptNext() {
    ConnectionEnds ends{};
    socklen_t length = sizeof ends.client;
    // accept4 fills ends.client with the peer's address; assigning to accepted closes the previous
    // connection and keeps this one open while a way looks it up.
    accepted = UniqueFd(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&ends.client), &length, SOCK_CLOEXEC));
    length = sizeof ends.server;
    ::getsockname(accepted.get(), reinterpret_cast<sockaddr*>(&ends.server), &length);
    return ends;
  }

  UniqueFd listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  UniqueFd accepted;
  sockaddr_in server{};
};

using Way = std::function<std::expected<uid_t, std::string>(const ConnectionEnds&)>;

// Every test runs the same checks for each way; the table lookup is pointed at the system's
// /proc/net/tcp.
const std::pair<const char*, Way> kWays[] = {
    {"netlink", socketOwnerByNetlink},
    {"/proc/net/tcp", [](const ConnectionEnds& ends) { return socketOwnerInTable(ends, "/proc/net/tcp"); }},
    {"either", socketOwner},
};

TEST_F(SocketOwnerTest, FindsTheUserOfTheClientsSocket) {
  for (const auto& [name, way] : kWays) {
    SCOPED_TRACE(name);
    UniqueFd client = connectTo(server);
    ASSERT_TRUE(client.valid());
    ConnectionEnds ends = acceptNext();
    auto owner = way(ends);
    ASSERT_TRUE(owner) << owner.error();
    EXPECT_EQ(*owner, ::geteuid());

    // A port that no connection uses has no owner.
    ConnectionEnds unused = ends;
    // Flipping the lowest bit gives a port next to the client's, e.g. 40000 becomes 40001 and
    // 40001 becomes 40000.
    unused.client.sin_port = htons(ntohs(ends.client.sin_port) ^ 1);
    EXPECT_FALSE(way(unused));
  }
}

TEST_F(SocketOwnerTest, FindsAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a client as another user";
  for (const auto& [name, way] : kWays) {
    SCOPED_TRACE(name);
    ClientAsNobody client(server);
    ASSERT_TRUE(client.connected());
    auto owner = way(acceptNext());
    ASSERT_TRUE(owner) << owner.error();
    EXPECT_EQ(*owner, kNobody);
  }
}

TEST_F(SocketOwnerTest, ClientThatClosedItsSocketHasNoOwner) {
  for (const auto& [name, way] : kWays) {
    SCOPED_TRACE(name);
    UniqueFd client = connectTo(server);
    ASSERT_TRUE(client.valid());
    // The client closes before accept, so the accepted connection's peer socket no longer has an
    // open owner.
    client.reset();
    // Whatever state the kernel keeps it in, it reports root, never its user.
    auto owner = way(acceptNext());
    // The streamed message is built only when the assertion fails, that is when owner holds a
    // value, so *owner is read only then.
    ASSERT_FALSE(owner) << "owner " << *owner;
    EXPECT_EQ(owner.error(), "owner unknown: the client's socket is closed");
  }
}

TEST(SocketOwnerInTable, MissingTableIsAnError) {
  testing::TempDir dir;
  // The fresh folder holds no tcp file, so the lookup must return an error.
  ConnectionEnds ends{loopback(40000), loopback(40001)};
  EXPECT_FALSE(socketOwnerInTable(ends, dir / "tcp"));
}

}  // namespace
}  // namespace tallywren
