#include "desktop/launchers.h"

#include "model/text.h"
#include "os/process.h"

namespace tallywren {

std::expected<void, std::string> openBrowser(const std::string& url) { return startDetached("xdg-open", {url}); }

std::expected<void, std::string> openExternal(const std::string& url) {
  if (!toLowerAscii(trimSpace(url)).starts_with("https://")) return std::unexpected(std::string(kLinkNotHttps));
  return openBrowser(url);
}

void notify(const std::string& title, const std::string& body) {
  (void)startDetached("notify-send", {"--app-name=Tallywren", title, body});
}

}  // namespace tallywren
