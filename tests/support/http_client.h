// A minimal HTTP/1.1 client over loopback for tests: it sends raw bytes and
// reads one answer, so tests can also send what no browser would.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tallywren::testing {

struct HttpReply {
  int status = 0;  // 0 when no answer came
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::string header(const std::string& name) const;
};

// Connects to 127.0.0.1:port; -1 when refused.
int connectLoopback(std::uint16_t port);

// Sends `request` whole on a new connection and reads one answer.
HttpReply sendRaw(std::uint16_t port, const std::string& request,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Reads one answer from an open connection (for keep-alive tests).
HttpReply readReply(int fd, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A well-formed request with the right Host header and Connection: close.
HttpReply get(std::uint16_t port, const std::string& target);
HttpReply post(std::uint16_t port, const std::string& target, const std::string& body,
               const std::string& extraHeaders = "");

// Sends all of `bytes` on `fd`.
void sendAll(int fd, const std::string& bytes);

}  // namespace tallywren::testing
