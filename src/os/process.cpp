#include "os/process.h"

#include <unistd.h>

#include <cerrno>

#include "os/error.h"
#include "os/program_start.h"
#include "os/unique_fd.h"

namespace tallywren {

std::expected<void, std::string> startDetached(std::string_view name, const std::vector<std::string>& args) {
  auto call = ProgramCall::prepare(name, args);
  if (!call) return std::unexpected(call.error());
  auto nullDevice = openNullDevice();
  if (!nullDevice) return std::unexpected(nullDevice.error());
  auto pipe = makePipe(*call);
  if (!pipe) return std::unexpected(pipe.error());

  // The tool runs as a grandchild: the middle child exits at once, so the
  // tool is adopted and reaped by init, and no zombie is ever left here.
  pid_t middle = ::fork();
  if (middle < 0) return std::unexpected(systemError("start", call->path(), errno));
  if (middle == 0) {
    int null = nullDevice->get();
    pid_t tool = ::fork();
    if (tool == 0) execProgram(*call, {null, null, null}, pipe->writeEnd.get());
    if (tool < 0) sendExecError(pipe->writeEnd.get(), errno);
    ::_exit(0);
  }
  pipe->writeEnd.reset();
  reapChild(middle);
  return awaitExec(*call, pipe->readEnd.get());
}

}  // namespace tallywren
