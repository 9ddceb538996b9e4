/*
 * Starts the desktop tools through startDetached: xdg-open for pages and links, and notify-send
 * for notifications. openExternal applies the link rule first and maps each fault to its message.
 */
#include "desktop/launchers.h"

#include "desktop/link_rule.h"
#include "os/process.h"

namespace tallywren {

std::expected<void, std::string> openBrowser(const std::string& url) { return startDetached("xdg-open", {url}); }

std::expected<void, std::string> openExternal(const std::string& url) {
  switch (httpsOrBlank(url, BlankLink::refused)) {
    case LinkFault::none: return openBrowser(url);
    case LinkFault::notHttps: return std::unexpected(std::string(kLinkNotHttps));
    case LinkFault::controlCharacter: return std::unexpected(std::string(kLinkHasControlCharacter));
  }
  // Reached only for a LinkFault value outside the three named ones, which is refused as not
  // HTTPS.
  return std::unexpected(std::string(kLinkNotHttps));
}

void notify(const std::string& title, const std::string& body) {
  (void)startDetached("notify-send", {"--app-name=Tallywren", title, body});
}

}  // namespace tallywren
