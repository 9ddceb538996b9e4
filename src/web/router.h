// Which handler takes a request, and the answers that need no lock: refusals
// of foreign requests, the page and the images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "web/http_answer.h"

namespace tallywren {

struct HttpRequest {
  std::string method;
  std::string target;  // as written in the request line, query included
  std::string host;
  std::optional<std::string> origin;
  std::string body;  // at most the first 1 MiB
};

enum class Route { interface, assets, page };

// Exact interface paths win over the images prefix, which wins over the page.
Route routeFor(std::string_view path);

// The path of a request target, percent escapes decoded; nothing when the
// target is not a path or holds a broken escape.
std::optional<std::string> decodedPath(std::string_view target);

// The answer to a request that the interface handler does not take, or
// nothing when the request goes to it. `port` is the listener's own.
std::optional<HttpAnswer> answerDirectly(const HttpRequest& request, std::uint16_t port);

}  // namespace tallywren
