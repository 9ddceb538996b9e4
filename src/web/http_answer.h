// An HTTP answer as the handlers build it, before the server writes it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallywren {

struct HttpAnswer {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them
  std::string body;
};

// A one-line text body with its status: the answer for requests that the
// program cannot take.
inline HttpAnswer plainTextError(unsigned status, std::string_view message) {
  return {status,
          {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}},
          std::string(message) + "\n"};
}

}  // namespace tallywren
