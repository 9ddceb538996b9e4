// Raw bytes sent to the real server over loopback, as a browser or a hostile
// page would send them: the request parser with its limits, the routes, the
// interface worker and the answer writer all run as in the program. Every
// answer must be whole and carry a status from the known set, and the server
// must go on serving and close each connection once the client has finished.
//
// "PORT" in an input stands for the listener's port, which changes at every
// run, so that inputs can name the server's own host.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "fuzz_app.h"
#include "os/unique_fd.h"
#include "web/http_server.h"

namespace tallywren::fuzz {
namespace {

using namespace std::chrono_literals;

// The server sees the end of every request at once, so it never has to wait
// for the client; this only bounds a server that hangs.
constexpr auto kAnswerDeadline = 10s;

HttpServer& server() {
  // Never destroyed: its threads may still run while the process exits.
  static std::shared_ptr<HttpServer>* const kept = [] {
    auto listening = HttpServer::listen(fuzzApp());
    require(listening.has_value(), "cannot listen");
    auto* made = new std::shared_ptr<HttpServer>(std::move(*listening));
    (*made)->serve();
    return made;
  }();
  return **kept;
}

UniqueFd connectTo(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  require(fd.valid(), "no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int result = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  require(result == 0 || errno == EINPROGRESS, "the server stopped accepting connections");
  pollfd wait{fd.get(), POLLOUT, 0};
  require(::poll(&wait, 1, 4000) == 1, "the server stopped accepting connections");
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
  require(error == 0, "the server stopped accepting connections");
  return fd;
}

struct Received {
  std::string bytes;
  // Closing with request bytes unread resets the connection, which may
  // discard the end of what was sent before.
  bool reset = false;
};

// Sends the request bytes, then ends the sending side, while reading all the
// server writes until it closes the connection.
Received exchange(std::uint16_t port, std::string_view request) {
  UniqueFd fd = connectTo(port);
  Received received;
  size_t sent = 0;
  bool sending = true;
  auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  for (;;) {
    if (sending && sent == request.size()) {
      ::shutdown(fd.get(), SHUT_WR);
      sending = false;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    require(left.count() > 0, "the server neither answered nor closed the connection in time");
    pollfd wait{fd.get(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    if (sending && (wait.revents & POLLOUT)) {
      ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<size_t>(n);
      else if (errno != EAGAIN) sending = false;  // the server closed first: it may, after an error answer
    }
    if (wait.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
      if (n > 0) {
        received.bytes.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        received.reset = n < 0;
        return received;
      }
    }
  }
}

std::string_view headerValue(std::string_view header, std::string_view name) {
  for (size_t at = header.find("\r\n"); at != std::string_view::npos; at = header.find("\r\n", at + 2)) {
    std::string_view line = header.substr(at + 2, header.find("\r\n", at + 2) - at - 2);
    if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':')
      return line.substr(name.size() + 2);
  }
  return {};
}

// The answers one after another: "HTTP/d.d NNN ...", headers, and a body of
// exactly its Content-Length, which an answer to HEAD leaves out; a
// "100 Continue" has neither. After a
// reset the last one may be cut short. Returns what is wrong, if anything.
const char* answersProblem(const Received& all) {
  std::string_view received = all.bytes;
  while (!received.empty()) {
    size_t headerEnd = received.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) return all.reset ? nullptr : "answer header cut short";
    std::string_view header = received.substr(0, headerEnd + 2);
    if (header.size() <= 12 || !header.starts_with("HTTP/") || header[6] != '.' || header[8] != ' ' ||
        header[12] != ' ')
      return "answer without a status line";
    unsigned status = 0;
    std::from_chars(header.data() + 9, header.data() + 12, status);
    if (!knownStatus(status)) return "answer with a status outside the known set";
    if (status == 100) {  // an interim answer: a header alone, then the real one
      received.remove_prefix(headerEnd + 4);
      continue;
    }
    std::string_view lengthText = headerValue(header, "Content-Length");
    size_t length = 0;
    auto [end, error] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    if (lengthText.empty() || error != std::errc() || end != lengthText.data() + lengthText.size())
      return "answer without a Content-Length";
    received.remove_prefix(headerEnd + 4);
    bool bodyLeftOut = received.empty() || received.starts_with("HTTP/");
    if (bodyLeftOut) continue;
    if (received.size() < length) return all.reset ? nullptr : "answer body cut short";
    received.remove_prefix(length);
  }
  return nullptr;
}

void checkAnswers(const Received& all) {
  const char* problem = answersProblem(all);
  if (problem == nullptr) return;
  std::fprintf(stderr, "received %zu bytes%s:\n", all.bytes.size(), all.reset ? " before a reset" : "");
  for (unsigned char c : std::string_view(all.bytes).substr(0, 2000)) {
    if (c == '\n' || (c >= 0x20 && c < 0x7F)) std::fputc(c, stderr);
    else std::fprintf(stderr, "\\x%02x", c);
  }
  std::fputc('\n', stderr);
  require(false, problem);
}

}  // namespace
}  // namespace tallywren::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallywren;
  using namespace tallywren::fuzz;
  HttpServer& served = server();
  App& app = fuzzApp();
  {
    std::lock_guard lock(app.mu);
    resetApp(app);
  }
  std::string request = withPort(std::string_view(reinterpret_cast<const char*>(data), size), served.port());
  checkAnswers(exchange(served.port(), request));
  return 0;
}
