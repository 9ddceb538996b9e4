// The rule every configured link passes, both where the settings are checked
// and where a link is opened in the browser.
#pragma once

#include <string_view>

namespace tallywren {

enum class BlankLink { refused, allowed };

enum class LinkFault { none, notHttps, controlCharacter };

// A link passes when it begins with "https://", ignoring letter case and
// white space around it, and holds no control character (U+0000-U+001F,
// U+007F), which would reach the browser cut short or changed. A blank link
// passes only where allowed, and counts as not HTTPS elsewhere.
LinkFault httpsOrBlank(std::string_view link, BlankLink blank);

}  // namespace tallywren
