/*
 * Spawns the child through posix_spawnp and optionally wires a descriptor to its standard input; a
 * failed spawn leaves pid_ at -1, so started() is false and stop() does nothing. stop() kills and
 * reaps the child once, so no zombie is left.
 */
#include "support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tallywren::testing {

ChildProcess::ChildProcess(std::vector<std::string> argv, int input) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (input >= 0) ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  if (::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  ::posix_spawn_file_actions_destroy(&actions);
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Reset after reaping, so the destructor's call to stop() after an explicit one does nothing.
  pid_ = -1;
}

}  // namespace tallywren::testing
