// The local HTTP server on 127.0.0.1 at a port the system picks.
//
// One I/O thread accepts connections and serves each on its own, answering
// the page and the images inline. Interface requests, which wait for app.mu
// (a reminder tick may hold it for a couple of seconds), run on a worker
// thread, so a busy lock never holds up the page or another connection.
// Only the user's own programs are served, over at most 64 connections at
// once; a connection's deadlines are those of HttpSession.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "model/app.h"

namespace tallywren {

class HttpServer : public Server {
 public:
  // Opens the listener on 127.0.0.1:0. Nothing is served before serve().
  static std::expected<std::shared_ptr<HttpServer>, std::string> listen(App& app);

  // Starts serving on the server's own threads.
  virtual void serve() = 0;
};

}  // namespace tallywren
