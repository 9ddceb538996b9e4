/*
 * Checks a link with two passes: one over a trimmed, lowercased copy for blankness and the prefix,
 * and one over the raw text for control characters.
 */
#include "desktop/link_rule.h"

#include <algorithm>

#include "model/text.h"

namespace tallywren {

LinkFault httpsOrBlank(std::string_view link, BlankLink blank) {
  std::string test = toLowerAscii(trimSpace(link));
  if (test.empty()) return blank == BlankLink::allowed ? LinkFault::none : LinkFault::notHttps;
  // This check reads the link as given, not the trimmed copy, so a control character in the
  // surrounding white space still counts.
  if (std::ranges::any_of(link, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return LinkFault::controlCharacter;
  return test.starts_with("https://") ? LinkFault::none : LinkFault::notHttps;
}

}  // namespace tallywren
