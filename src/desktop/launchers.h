// The only ways the process reaches the desktop: the browser and
// notifications. Each starts a desktop tool and returns without waiting.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tallywren {

// Opens `url` exactly as given with xdg-open.
std::expected<void, std::string> openBrowser(const std::string& url);

// Opens a configured link, but only one that passes httpsOrBlank: the test
// ignores white space around it and letter case, while the browser gets it
// unchanged.
std::expected<void, std::string> openExternal(const std::string& url);

inline constexpr std::string_view kLinkNotHttps = "this link is not configured yet or is not HTTPS";
inline constexpr std::string_view kLinkHasControlCharacter = "this link contains control characters";

// A desktop notification through notify-send, when it is installed; a
// missing or failing notify-send is silently skipped.
void notify(const std::string& title, const std::string& body);

}  // namespace tallywren
