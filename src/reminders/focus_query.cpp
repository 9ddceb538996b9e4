#include "reminders/focus_query.h"

#include <string_view>

#include "model/text.h"
#include "os/command.h"
#include "os/search_path.h"

namespace tallywren {

FocusQuery::FocusQuery(const Clock& clock, std::chrono::milliseconds limit) : clock_(clock), limit_(limit) {}

std::optional<std::string> FocusQuery::focusedProcess() {
  if (pausedUntil_ && !hasCome(*pausedUntil_, clock_.now())) return std::nullopt;
  pausedUntil_.reset();
  if (!findExecutable("xdotool")) return std::nullopt;
  auto started = std::chrono::steady_clock::now();
  auto ran = runCommand("sh", {"-c", "xdotool getactivewindow getwindowpid 2>/dev/null"}, limit_);
  // A start that fails does so at once; a run that fails after the whole
  // limit was cut off.
  if (!ran && std::chrono::steady_clock::now() - started >= limit_)
    pausedUntil_ = clock_.now().plusSeconds(kPauseAfterCutOff.count());
  if (!ran || !ran->exitedWithZero) return std::nullopt;
  std::string_view pid = trimSpace(ran->out);
  if (!isAsciiDigits(pid)) return std::nullopt;
  return std::string(pid);
}

}  // namespace tallywren
