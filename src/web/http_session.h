// One connection to the local server, from its first byte to its close.
//
// Every wait on the client has a deadline: the header 5 s from its start,
// the body 5 s from the end of the header, each answer 5 s to leave. A
// connection past its deadline is reset, so that no answer it never read
// stays queued in the kernel. The
// Host and Origin checks and every answer that needs no body are made as
// soon as the header is in, so only interface requests read a body, which
// grows with what arrives, up to 1 MiB, and goes with the request.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/app.h"
#include "web/http_answer.h"
#include "web/request_body.h"
#include "web/router.h"

namespace tallywren {

class HttpSession;

// What a connection needs of the server that accepted it.
class SessionOwner {
 public:
  virtual ~SessionOwner() = default;
  virtual App& app() = 0;
  virtual boost::asio::io_context& io() = 0;
  // Runs the interface handler, which may wait for app.mu, off the I/O thread.
  virtual boost::asio::thread_pool& interfaceWorker() = 0;
  virtual std::uint16_t port() const = 0;
  // Called from the session's destructor, on any thread.
  virtual void remove(HttpSession* session) = 0;
};

// Runs on the owner's I/O thread, except for the interface handler.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using Clock = std::chrono::steady_clock;

  HttpSession(SessionOwner& owner, boost::asio::ip::tcp::socket socket)
      : owner_(owner), socket_(std::move(socket)), deadline_(owner.io()) {}
  ~HttpSession() { owner_.remove(this); }
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Reads and answers requests until the client is done.
  void start() { readHeader(); }
  // Answers 403 "forbidden" without reading anything of the request.
  void refuse();
  // Closes the connection at once; pending work ends with it.
  void shut();
  // The same, with a reset that drops whatever the client has not read.
  void abort();
  // When the wait on the client that is going on now began; nothing while
  // the request is with the interface handler, or once the connection is shut.
  std::optional<Clock::time_point> waitingOnClientSince() const {
    return socket_.is_open() ? waitingSince_ : std::nullopt;
  }

 private:
  enum class AtDeadline { reset, close };
  void waitOnClient(Clock::duration deadline, AtDeadline then = AtDeadline::reset);
  void stopWaitingOnClient();
  void readHeader();
  void onHeader(boost::beast::error_code error);
  void startBody();
  void readBody();
  void onBody(boost::beast::error_code error);
  void dispatch();
  void write(HttpAnswer answer);
  void onWritten(boost::beast::error_code error);
  void linger();
  void drain();

  SessionOwner& owner_;
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer deadline_;
  boost::beast::flat_buffer buffer_;
  std::optional<BodyParser> parser_;
  HttpRequest request_;
  bool bodyUnread_ = false;  // part of the body was never read
  bool keepAlive_ = false;
  std::optional<Clock::time_point> waitingSince_;
  std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> response_;
  char drain_[16384];
};

}  // namespace tallywren
