/*
 * Formats an errno as "operation path: reason" text.
 */
#include "os/error.h"

#include <cctype>
#include <cstring>

namespace tallywren {

std::string systemError(std::string_view operation, std::string_view path, int errorNumber) {
  std::string reason = std::strerror(errorNumber);
  // Only the first letter is lowered, so "Permission denied" becomes "permission denied".
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += reason;
  return text;
}

}  // namespace tallywren
