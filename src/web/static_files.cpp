/*
 * Builds the answers for the page and the image files from files embedded in the program, found by
 * name through embeddedFile. A missing page gives a 500, and every asset that fails a check gives
 * the same 404 text.
 */
#include "web/static_files.h"

#include <string>

#include "web/embedded_files.h"

namespace tallywren {
namespace {

constexpr std::string_view kAssetsPrefix = "/assets/";

// Only the two image endings are recognised; any other name is sent as raw bytes.
std::string contentTypeFor(std::string_view name) {
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace

HttpAnswer pageAnswer() {
  std::optional<std::string_view> page = embeddedFile("ui.html");
  if (!page) return plainTextError(500, "UI missing");
  // no-store keeps the browser from caching the page, and DENY refuses to let any site show it
  // inside a frame.
  return {200,
          {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}, {"X-Frame-Options", "DENY"}},
          std::string(*page)};
}

HttpAnswer assetAnswer(std::string_view path, std::string_view rawPath) {
  // Only the folder's own file names are served: dot segments, escapes in
  // the prefix and subfolders never reach another file.
  if (!path.starts_with(kAssetsPrefix) || !rawPath.starts_with(kAssetsPrefix))
    return plainTextError(404, "404 page not found");
  std::string_view name = path.substr(kAssetsPrefix.size());
  // For example, "/assets/" and "/assets/a/b.png" both end here with a 404.
  if (name.empty() || name.find('/') != std::string_view::npos) return plainTextError(404, "404 page not found");
  // The lookup name puts back the folder prefix that was stripped above.
  std::optional<std::string_view> file = embeddedFile("assets/" + std::string(name));
  if (!file) return plainTextError(404, "404 page not found");
  return {200, {{"Content-Type", contentTypeFor(name)}}, std::string(*file)};
}

}  // namespace tallywren
