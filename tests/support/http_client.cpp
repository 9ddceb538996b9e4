/*
 * Speaks raw HTTP/1.1 to a loopback port. connectLoopback opens the socket, sendAll writes the
 * request, and readReply parses one answer under a single deadline. readReply reads until the
 * blank line that ends the head, then takes the status code and the lower-cased headers. It then
 * reads the body up to Content-Length or, without that header, until the peer closes or time runs
 * out. get and post build well-formed requests on top of sendRaw.
 */
#include "support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace tallywren::testing {
namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads more bytes into `data`; false on end of stream, error or time-out.
bool readMore(int fd, std::string& data, std::chrono::steady_clock::time_point deadline) {
  // Each call polls only for what is left of the shared deadline, so a series of reads still stops
  // at one time-out.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd poller{fd, POLLIN, 0};
  // poll gives 0 on time-out and -1 on error, and both end the read.
  if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[65536];
  ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
  // A result of 0 means the peer closed the connection.
  if (got <= 0) return false;
  data.append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace

std::string HttpReply::header(const std::string& name) const {
  auto found = headers.find(lower(name));
  return found == headers.end() ? "" : found->second;
}

int connectLoopback(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

HttpReply readReply(int fd, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string data;
  size_t headerEnd;
  // An answer whose head never completes yields an empty reply with status 0.
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
    if (!readMore(fd, data, deadline)) return {};
  HttpReply reply;
  std::string head = data.substr(0, headerEnd);
  size_t lineEnd = head.find("\r\n");
  std::string statusLine = head.substr(0, lineEnd);
  // Takes the three characters after the first space; for example "HTTP/1.1 404 Not Found" gives
  // 404.
  reply.status = std::stoi(statusLine.substr(statusLine.find(' ') + 1, 3));
  while (lineEnd != std::string::npos) {
    size_t next = head.find("\r\n", lineEnd + 2);
    // Each header line lies between two CRLFs, and the last one runs to the end of the head.
    std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t value = line.find_first_not_of(' ', colon + 1);
      // A repeated header keeps only its last value, and leading spaces of a value are dropped.
      reply.headers[lower(line.substr(0, colon))] = value == std::string::npos ? "" : line.substr(value);
    }
    lineEnd = next;
  }
  reply.body = data.substr(headerEnd + 4);
  std::string length = reply.header("content-length");
  if (!length.empty()) {
    size_t want = std::stoul(length);
    // Reads until the declared length is reached or reading fails, then cuts off any extra bytes.
    while (reply.body.size() < want && readMore(fd, reply.body, deadline)) {
    }
    reply.body.resize(std::min(want, reply.body.size()));
  } else {
    // Without Content-Length, the body ends with the connection or the deadline.
    while (readMore(fd, reply.body, deadline)) {
    }
  }
  return reply;
}

HttpReply sendRaw(std::uint16_t port, const std::string& request, std::chrono::milliseconds timeout) {
  int fd = connectLoopback(port);
  if (fd < 0) return {};
  sendAll(fd, request);
  HttpReply reply = readReply(fd, timeout);
  ::close(fd);
  return reply;
}

HttpReply get(std::uint16_t port, const std::string& target) {
  return sendRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nConnection: close\r\n\r\n");
}

HttpReply post(std::uint16_t port, const std::string& target, const std::string& body,
               const std::string& extraHeaders) {
  return sendRaw(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body);
}

}  // namespace tallywren::testing
