#include "web/http_session.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "web/interface.h"
#include "web/request_body.h"
#include "web/request_header.h"

namespace tallywren {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A local client sends a whole header, or a whole body of 1 MiB, in a few
// milliseconds, and reads an answer as fast; these only end clients that
// hold their connection without going on.
constexpr auto kHeaderTimeout = 5s;
constexpr auto kBodyTimeout = 5s;
constexpr auto kWriteTimeout = 5s;
// After an answer that left part of a body unread, the rest is read and
// dropped for a while before closing, so the client gets the answer instead
// of a reset.
constexpr auto kLingerTime = 2s;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

void HttpSession::refuse() {
  keepAlive_ = false;
  bodyUnread_ = true;
  write(plainTextError(403, "forbidden"));
}

void HttpSession::shut() {
  stopWaitingOnClient();
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void HttpSession::abort() {
  beast::error_code ignored;
  socket_.set_option(asio::socket_base::linger(true, 0), ignored);
  shut();
}

void HttpSession::waitOnClient(Clock::duration deadline, AtDeadline then) {
  waitingSince_ = Clock::now();
  deadline_.expires_after(deadline);
  deadline_.async_wait([self = shared_from_this(), then](beast::error_code error) {
    // A wait that ended in the same moment as the deadline came is not cut.
    if (error || self->deadline_.expiry() > asio::steady_timer::clock_type::now()) return;
    if (then == AtDeadline::reset) self->abort();
    else self->shut();
  });
}

void HttpSession::stopWaitingOnClient() {
  waitingSince_.reset();
  // Cancels the wait, and a deadline handler already queued finds it far off.
  deadline_.expires_at(asio::steady_timer::time_point::max());
}

void HttpSession::readHeader() {
  parser_.emplace();
  parser_->body_limit(boost::none);  // bodies are cut at kBodyLimit below, not refused
  request_ = {};
  bodyUnread_ = false;
  // One deadline for the whole header, so a client that trickles bytes is
  // cut off 5 s after its request began, not 5 s after each byte.
  waitOnClient(kHeaderTimeout);
  http::async_read_header(socket_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code error, size_t) { self->onHeader(error); });
}

void HttpSession::onHeader(beast::error_code error) {
  if (error == http::error::header_limit) {
    keepAlive_ = false;
    return write(plainTextError(431, "request header fields too large"));
  }
  if (error == http::error::end_of_stream || error == asio::error::operation_aborted ||
      error == asio::error::connection_reset || error == asio::error::eof)
    return shut();
  std::optional<HttpRequest> request;
  if (!error) request = requestFromHeader(parser_->get());
  if (!request) {
    keepAlive_ = false;
    return write(plainTextError(400, "bad request"));
  }
  request_ = std::move(*request);
  bodyUnread_ = !parser_->is_done();
  keepAlive_ = parser_->get().keep_alive() && !bodyUnread_;
  if (std::optional<HttpAnswer> answer = answerDirectly(request_, owner_.port())) return write(std::move(*answer));
  startBody();
}

void HttpSession::startBody() {
  waitOnClient(kBodyTimeout);
  if (parser_->is_done() || !expectsContinue(parser_->get())) return readBody();
  asio::async_write(socket_, asio::buffer(kContinue), [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) return self->shut();
    self->readBody();
  });
}

void HttpSession::readBody() {
  if (parser_->is_done() || request_.body.size() >= kBodyLimit) return dispatch();
  openBodyWindow(*parser_, request_.body, sizeof drain_);
  http::async_read_some(socket_, buffer_, *parser_,
                        [self = shared_from_this()](beast::error_code error, size_t) { self->onBody(error); });
}

void HttpSession::onBody(beast::error_code error) {
  keepBodyRead(*parser_, request_.body);
  if (error == http::error::need_buffer) error = {};
  if (error) return shut();
  readBody();
}

void HttpSession::dispatch() {
  bodyUnread_ = !parser_->is_done();
  keepAlive_ = parser_->get().keep_alive() && !bodyUnread_;
  stopWaitingOnClient();
  asio::post(owner_.interfaceWorker(), [self = shared_from_this()]() mutable {
    HttpAnswer answer = handleAPI(self->owner_.app(), self->request_.method, self->request_.body);
    asio::io_context& io = self->owner_.io();
    asio::post(io, [self = std::move(self), answer = std::move(answer)]() mutable { self->write(std::move(answer)); });
  });
}

void HttpSession::write(HttpAnswer answer) {
  request_.body = {};  // the body's memory goes as soon as it has been used
  bool head = parser_ && parser_->get().method() == http::verb::head;
  response_ = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status),
                                                                  parser_ ? parser_->get().version() : 11);
  for (const auto& [name, value] : answer.headers) response_->set(name, value);
  // No other site may embed or read anything of ours, the images included.
  response_->set("Cross-Origin-Resource-Policy", "same-origin");
  response_->keep_alive(keepAlive_);
  response_->content_length(answer.body.size());
  if (!head) response_->body() = std::move(answer.body);
  waitOnClient(kWriteTimeout);
  http::async_write(socket_, *response_, [self = shared_from_this()](beast::error_code error, size_t) {
    self->onWritten(error);
  });
}

void HttpSession::onWritten(beast::error_code error) {
  response_.reset();
  stopWaitingOnClient();
  if (error) return shut();
  if (keepAlive_) return readHeader();
  if (bodyUnread_) return linger();
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  shut();
}

void HttpSession::linger() {
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  // The answer is out; a client still sending after this gets it all the same.
  waitOnClient(kLingerTime, AtDeadline::close);
  drain();
}

void HttpSession::drain() {
  socket_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) return self->shut();
    self->drain();
  });
}

}  // namespace tallywren
