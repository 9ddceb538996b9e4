#include "web/http_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "os/socket_owner.h"
#include "web/http_session.h"

namespace tallywren {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Far more than a browser opens to one page (six), and a bound on what
// clients can hold: each connection costs a descriptor and up to 1 MiB of
// body while it is read.
constexpr size_t kMaxConnections = 64;

void closeOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

sockaddr_in addressOf(const tcp::endpoint& endpoint) {
  sockaddr_in address{};
  std::memcpy(&address, endpoint.data(), std::min(sizeof address, static_cast<size_t>(endpoint.size())));
  return address;
}

// Only the user's own programs may use the interface: another user of the
// same machine can reach the port too. A client whose owner cannot be told
// is refused as well.
bool fromOwnUser(const tcp::socket& socket) {
  beast::error_code error;
  tcp::endpoint client = socket.remote_endpoint(error);
  if (error || !client.address().is_v4()) return false;
  tcp::endpoint server = socket.local_endpoint(error);
  if (error) return false;
  auto owner = socketOwner({addressOf(client), addressOf(server)});
  return owner && *owner == ::geteuid();
}

// Handlers capture the server by pointer: it outlives them, since its
// destructor stops and joins its threads before any member goes.
class BeastServer final : public HttpServer, public SessionOwner {
 public:
  BeastServer(App& app) : app_(app), acceptor_(io_) {}
  ~BeastServer() override;

  std::expected<void, std::string> open();
  std::uint16_t port() const override { return port_; }
  void serve() override;
  void close() override;

  App& app() override { return app_; }
  asio::io_context& io() override { return io_; }
  asio::thread_pool& interfaceWorker() override { return interfaceWorker_; }
  void remove(HttpSession* session) override;

 private:
  void accept();
  void acceptOne();
  bool makeRoom();
  void acceptSoon();
  void add(const std::shared_ptr<HttpSession>& session);

  // Declared before io_, so that sessions still queued in io_ can
  // unregister themselves while io_ is destroyed.
  App& app_;
  std::mutex sessionsMutex_;
  std::map<HttpSession*, std::weak_ptr<HttpSession>> sessions_;  // guarded by sessionsMutex_
  std::uint16_t port_ = 0;
  bool closed_ = false;  // I/O thread only
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::thread_pool interfaceWorker_{1};
  std::thread ioThread_;
};

BeastServer::~BeastServer() {
  interfaceWorker_.join();
  io_.stop();
  if (ioThread_.joinable()) ioThread_.join();
}

std::expected<void, std::string> BeastServer::open() {
  beast::error_code error;
  tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor_.open(loopback.protocol(), error);
  if (!error) acceptor_.bind(loopback, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) return std::unexpected("listen tcp 127.0.0.1:0: " + error.message());
  closeOnExec(acceptor_.native_handle());
  port_ = acceptor_.local_endpoint().port();
  return {};
}

void BeastServer::serve() {
  accept();
  ioThread_ = std::thread([this] {
    auto work = asio::make_work_guard(io_);
    io_.run();
  });
}

// With every place taken, a new client waits in the listen queue until one
// comes in, and then takes the place of the connection that has waited
// longest on its own client: a client that holds connections open without
// going on cannot keep the page from another.
void BeastServer::accept() {
  if (closed_) return;
  {
    std::lock_guard lock(sessionsMutex_);
    if (sessions_.size() < kMaxConnections) return acceptOne();
  }
  acceptor_.async_wait(tcp::acceptor::wait_read, [this](beast::error_code error) {
    if (closed_ || error == asio::error::operation_aborted) return;
    if (makeRoom()) return acceptOne();
    acceptSoon();  // every connection is with the interface handler
  });
}

// Whether there is a place for one more connection, once the one that has
// waited longest on its client, if needed, is closed.
bool BeastServer::makeRoom() {
  std::vector<std::shared_ptr<HttpSession>> open;  // released after the lock: a last one ends in remove()
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto& [raw, weak] : sessions_)
      if (auto session = weak.lock()) open.push_back(std::move(session));
  }
  if (open.size() < kMaxConnections) return true;
  std::shared_ptr<HttpSession> longest;
  for (auto& session : open) {
    auto since = session->waitingOnClientSince();
    if (since && (!longest || *since < *longest->waitingOnClientSince())) longest = session;
  }
  if (!longest) return false;
  longest->abort();
  return true;
}

void BeastServer::acceptOne() {
  acceptor_.async_accept(io_, [this](beast::error_code error, tcp::socket socket) {
    if (closed_ || error == asio::error::operation_aborted) return;
    if (error) return acceptSoon();  // out of descriptors or the like: no spinning
    closeOnExec(socket.native_handle());
    bool own = fromOwnUser(socket);
    auto session = std::make_shared<HttpSession>(*this, std::move(socket));
    add(session);
    if (own) session->start();
    else session->refuse();
    accept();
  });
}

void BeastServer::acceptSoon() {
  auto timer = std::make_shared<asio::steady_timer>(io_, 50ms);
  timer->async_wait([this, timer](beast::error_code) { accept(); });
}

void BeastServer::close() {
  asio::post(io_, [this] {
    closed_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    std::vector<std::shared_ptr<HttpSession>> open;
    {
      std::lock_guard lock(sessionsMutex_);
      for (auto& [raw, weak] : sessions_)
        if (auto session = weak.lock()) open.push_back(std::move(session));
    }
    for (auto& session : open) session->shut();
  });
}

void BeastServer::add(const std::shared_ptr<HttpSession>& session) {
  std::lock_guard lock(sessionsMutex_);
  sessions_[session.get()] = session;
}

void BeastServer::remove(HttpSession* session) {
  std::lock_guard lock(sessionsMutex_);
  sessions_.erase(session);
}

}  // namespace

std::expected<std::shared_ptr<HttpServer>, std::string> HttpServer::listen(App& app) {
  auto server = std::make_shared<BeastServer>(app);
  if (auto opened = server->open(); !opened) return std::unexpected(opened.error());
  return server;
}

}  // namespace tallywren
