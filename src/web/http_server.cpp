#include "web/http_server.h"

#include <fcntl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <map>
#include <thread>

#include "web/interface.h"
#include "web/router.h"

namespace tallywren {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kHeaderTimeout = 5s;
// After an answer that left part of a long body unread, the rest is read and
// dropped for a while before closing, so the client gets the answer instead
// of a reset.
constexpr auto kLingerTime = 2s;

void closeOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

class Session;

// Handlers capture the server by pointer: it outlives them, since its
// destructor stops and joins its threads before any member goes.
class BeastServer final : public HttpServer {
 public:
  BeastServer(App& app) : app_(app), acceptor_(io_) {}
  ~BeastServer() override;

  std::expected<void, std::string> open();
  std::uint16_t port() const override { return port_; }
  void serve() override;
  void close() override;

  App& app() { return app_; }
  asio::io_context& io() { return io_; }
  asio::thread_pool& interfaceWorker() { return interfaceWorker_; }
  void add(const std::shared_ptr<Session>& session);
  void remove(Session* session);

 private:
  void accept();

  // Declared before io_, so that sessions still queued in io_ can
  // unregister themselves while io_ is destroyed.
  App& app_;
  std::mutex sessionsMutex_;
  std::map<Session*, std::weak_ptr<Session>> sessions_;
  std::uint16_t port_ = 0;
  bool closed_ = false;  // I/O thread only
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::thread_pool interfaceWorker_{1};
  std::thread ioThread_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(BeastServer& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}
  ~Session() { server_.remove(this); }

  void start() { readHeader(); }
  void shut() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void readHeader();
  void onHeader(beast::error_code error);
  void readBody();
  void onBody(beast::error_code error);
  void dispatch();
  void write(HttpAnswer answer);
  void onWritten(beast::error_code error);
  void linger();
  void drain();

  BeastServer& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::buffer_body>> parser_;
  std::string body_;
  bool bodyUnread_ = false;  // part of the body was never read
  bool keepAlive_ = false;
  std::shared_ptr<http::response<http::string_body>> response_;
  char drain_[16384];
};

void Session::readHeader() {
  parser_.emplace();
  parser_->body_limit(boost::none);  // bodies are cut at kBodyLimit below, not refused
  body_.clear();
  bodyUnread_ = false;
  // One deadline for the whole header, so a client that trickles bytes is
  // cut off 5 s after its request began, not 5 s after each byte.
  stream_.expires_after(kHeaderTimeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code error, size_t) { self->onHeader(error); });
}

void Session::onHeader(beast::error_code error) {
  if (error == http::error::header_limit) {
    keepAlive_ = false;
    return write(plainTextError(431, "request header fields too large"));
  }
  if (error == http::error::end_of_stream || error == beast::error::timeout || error == asio::error::operation_aborted ||
      error == asio::error::connection_reset || error == asio::error::eof)
    return shut();
  if (error) {
    keepAlive_ = false;
    return write(plainTextError(400, "bad request"));
  }
  stream_.expires_never();
  readBody();
}

void Session::readBody() {
  if (parser_->is_done()) return dispatch();
  if (body_.size() >= kBodyLimit) {
    bodyUnread_ = true;
    return dispatch();
  }
  size_t start = body_.size();
  body_.resize(std::min(kBodyLimit, start + sizeof drain_));
  auto& body = parser_->get().body();
  body.data = body_.data() + start;
  body.size = body_.size() - start;
  http::async_read_some(stream_, buffer_, *parser_,
                        [self = shared_from_this()](beast::error_code error, size_t) { self->onBody(error); });
}

void Session::onBody(beast::error_code error) {
  body_.resize(body_.size() - parser_->get().body().size);
  if (error == http::error::need_buffer) error = {};
  if (error) return shut();
  readBody();
}

void Session::dispatch() {
  const auto& header = parser_->get();
  HttpRequest request;
  request.method = std::string(header.method_string());
  request.target = std::string(header.target());
  request.host = std::string(header[http::field::host]);
  if (auto origin = header.find(http::field::origin); origin != header.end())
    request.origin = std::string(origin->value());
  request.body = std::move(body_);
  keepAlive_ = header.keep_alive() && !bodyUnread_;

  if (std::optional<HttpAnswer> answer = answerDirectly(request, server_.port())) return write(std::move(*answer));
  asio::post(server_.interfaceWorker(), [self = shared_from_this(), request = std::move(request)]() mutable {
    HttpAnswer answer = handleAPI(self->server_.app(), request.method, request.body);
    asio::io_context& io = self->server_.io();
    asio::post(io, [self = std::move(self), answer = std::move(answer)]() mutable { self->write(std::move(answer)); });
  });
}

void Session::write(HttpAnswer answer) {
  bool head = parser_ && parser_->get().method() == http::verb::head;
  response_ = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status),
                                                                  parser_ ? parser_->get().version() : 11);
  for (const auto& [name, value] : answer.headers) response_->set(name, value);
  response_->keep_alive(keepAlive_);
  response_->content_length(answer.body.size());
  if (!head) response_->body() = std::move(answer.body);
  http::async_write(stream_, *response_, [self = shared_from_this()](beast::error_code error, size_t) {
    self->onWritten(error);
  });
}

void Session::onWritten(beast::error_code error) {
  response_.reset();
  if (error) return shut();
  if (keepAlive_) return readHeader();
  if (bodyUnread_) return linger();
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  shut();
}

void Session::linger() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.expires_after(kLingerTime);
  drain();
}

void Session::drain() {
  stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) return self->shut();
    self->drain();
  });
}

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

void BeastServer::accept() {
  acceptor_.async_accept(io_, [this](beast::error_code error, tcp::socket socket) {
    if (closed_ || error == asio::error::operation_aborted) return;
    if (!error) {
      closeOnExec(socket.native_handle());
      auto session = std::make_shared<Session>(*this, std::move(socket));
      add(session);
      session->start();
      return accept();
    }
    // Out of descriptors or the like: try again shortly instead of spinning.
    auto timer = std::make_shared<asio::steady_timer>(io_, 50ms);
    timer->async_wait([this, timer](beast::error_code) { accept(); });
  });
}

void BeastServer::close() {
  asio::post(io_, [this] {
    closed_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    std::vector<std::shared_ptr<Session>> open;
    {
      std::lock_guard lock(sessionsMutex_);
      for (auto& [raw, weak] : sessions_)
        if (auto session = weak.lock()) open.push_back(std::move(session));
    }
    for (auto& session : open) session->shut();
  });
}

void BeastServer::add(const std::shared_ptr<Session>& session) {
  std::lock_guard lock(sessionsMutex_);
  sessions_[session.get()] = session;
}

void BeastServer::remove(Session* session) {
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
