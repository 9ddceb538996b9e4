#include "web/router.h"

#include "model/text.h"
#include "web/static_files.h"

namespace tallywren {
namespace {

std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Any web page the user visits can send requests to 127.0.0.1, and a hostile
// name can be rebound to it; only the page's own host names are served.
bool ownHost(std::string_view host, std::uint16_t port) {
  std::string lower = toLowerAscii(host);
  std::string_view authority = lower;
  size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = authority.substr(0, colon);
  return (name == "127.0.0.1" || name == "localhost") && authority.substr(colon + 1) == std::to_string(port);
}

// A POST from another site could change the settings, open links or stop
// the program; the page itself posts with its own origin or none.
bool ownOrigin(const std::optional<std::string>& origin, std::uint16_t port) {
  if (!origin) return true;
  constexpr std::string_view scheme = "http://";
  std::string lower = toLowerAscii(*origin);
  return lower.starts_with(scheme) && ownHost(std::string_view(lower).substr(scheme.size()), port);
}

}  // namespace

Route routeFor(std::string_view path) {
  if (path == "/api/state" || path == "/api/action") return Route::interface;
  if (path.starts_with("/assets/")) return Route::assets;
  return Route::page;
}

std::optional<std::string> decodedPath(std::string_view target) {
  std::string_view raw = pathOf(target);
  if (!raw.starts_with('/')) return std::nullopt;
  std::string path;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      path += raw[i];
      continue;
    }
    int high = i + 2 < raw.size() ? hexValue(raw[i + 1]) : -1;
    int low = i + 2 < raw.size() ? hexValue(raw[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

std::optional<HttpAnswer> answerDirectly(const HttpRequest& request, std::uint16_t port) {
  if (!ownHost(request.host, port)) return plainTextError(403, "forbidden");
  std::optional<std::string> path = decodedPath(request.target);
  if (!path) return plainTextError(400, "bad request");
  switch (routeFor(*path)) {
    case Route::interface:
      if (request.method == "POST" && !ownOrigin(request.origin, port)) return plainTextError(403, "forbidden");
      return std::nullopt;
    case Route::assets: return assetAnswer(*path, pathOf(request.target));
    case Route::page: return pageAnswer();
  }
  return std::nullopt;
}

}  // namespace tallywren
