/*
 * Tests EditorScan, which looks for the given user's editor by keeping open the comm file of each
 * process it lists, up to a budget, rereading those descriptors at each scan and opening the rest
 * afresh. openUnder lists /proc/self/fd to see which files under a folder the test process holds,
 * checking that each is close-on-exec. The FakeProc tests cover renames, ends, reused numbers, the
 * budget and file ownership; the tests on this machine watch a real process exec into an editor
 * program and end, and an editor run as another user.
 */
#include "reminders/editor_scan.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "reminders/editor_probe.h"
#include "support/fake_clock.h"
#include "support/fake_editor.h"
#include "support/fake_proc.h"
#include "support/program.h"

namespace tallywren {
namespace {

using Names = std::vector<std::string>;
using testing::ChildProcess;
using testing::EditorProgram;
using testing::FakeProc;

// The files under `folder` that this process holds open, as paths relative
// to it, sorted; one that was removed since ends in " (deleted)". Each must
// be closed on exec.
Names openUnder(const std::string& folder) {
  Names names;
  for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(link.path(), error).string();
    // Descriptors whose link cannot be read are skipped with targets outside folder; the added
    // slash keeps out a sibling whose name merely begins with folder's.
    if (error || !target.starts_with(folder + "/")) continue;
    int fd = std::stoi(link.path().filename());
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << target;
    // Keeps only the part after folder and its slash, e.g. root/20/comm becomes 20/comm.
    names.push_back(target.substr(folder.size() + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(EditorScan, KeepsCommFilesOpenAndFollowsRenamesEndsAndReusedNumbers) {
  FakeProc proc;
  // A budget of 100 is more than this table needs, so every listed process keeps its comm file
  // open.
  EditorScan scan(proc.root(), ::getuid(), 100);
  proc.add("1", "init\n");
  proc.add("20", "bash\n");
  EXPECT_FALSE(scan.editorRunning());
  EXPECT_EQ(openUnder(proc.root()), (Names{"1/comm", "20/comm"}));

  proc.add("20", "code\n");  // renamed, or exec'd the editor
  EXPECT_TRUE(scan.editorRunning());
  proc.add("20", "bash\n");
  EXPECT_FALSE(scan.editorRunning());

  proc.remove("20");  // ended
  EXPECT_FALSE(scan.editorRunning());
  // Once the folder is gone the scan drops its descriptor for 20.
  EXPECT_EQ(openUnder(proc.root()), (Names{"1/comm"}));

  proc.add("20", "code\n");  // the number is used again
  EXPECT_TRUE(scan.editorRunning());
  // ... and again by another program, while the editor's comm file is still
  // open and readable.
  proc.remove("20");
  proc.add("20", "bash\n");
  EXPECT_FALSE(scan.editorRunning());
  // No 20/comm (deleted) entry is left, so the scan closed the old editor's descriptor when the
  // number went to a new process.
  EXPECT_EQ(openUnder(proc.root()), (Names{"1/comm", "20/comm"}));

  proc.add("300", "Code\n");
  EXPECT_TRUE(scan.editorRunning());
  EXPECT_EQ(openUnder(proc.root()), (Names{"1/comm", "20/comm", "300/comm"}));
}

TEST(EditorScan, PastItsBudgetOpensCommFilesAtEachScan) {
  FakeProc proc;
  for (int pid = 1; pid <= 10; ++pid) proc.add(std::to_string(pid), "bash\n");
  // Budget 3 for ten processes: three comm files stay open and the other seven are opened and read
  // at each scan.
  EditorScan scan(proc.root(), ::getuid(), 3);
  EXPECT_FALSE(scan.editorRunning());
  Names kept = openUnder(proc.root());
  EXPECT_EQ(kept.size(), 3u);

  // Every process is read, with a kept descriptor or without.
  for (int pid = 1; pid <= 10; ++pid) {
    proc.add(std::to_string(pid), "code\n");
    EXPECT_TRUE(scan.editorRunning()) << pid;
    proc.add(std::to_string(pid), "bash\n");
    EXPECT_FALSE(scan.editorRunning()) << pid;
  }
  // The kept set is unchanged after twenty scans, so files opened beyond the budget were closed
  // again.
  EXPECT_EQ(openUnder(proc.root()), kept);

  // The places of ended processes go to others once a whole listing has
  // shown them gone.
  for (const std::string& comm : kept) proc.remove(comm.substr(0, comm.find('/')));
  // Two scans: the first listing shows the kept processes gone and frees their places, and the
  // second may hand them to others.
  EXPECT_FALSE(scan.editorRunning());
  EXPECT_FALSE(scan.editorRunning());
  Names now = openUnder(proc.root());
  EXPECT_EQ(now.size(), 3u);
  // None of the newly kept files may be one of the removed three.
  for (const std::string& comm : now) EXPECT_EQ(std::count(kept.begin(), kept.end(), comm), 0) << comm;
}

// Sets this process's soft limit on open files for one scope.
class ScopedFileLimit {
 public:
  // Only the soft limit changes; the hard limit stays, so the destructor can raise the soft one
  // back.
  explicit ScopedFileLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
  ScopedFileLimit(const ScopedFileLimit&) = delete;
  ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

 private:
  rlimit old_{};
};

TEST(EditorScan, ProbeKeepsAQuarterOfTheFileLimitAtMost) {
  FakeProc proc;
  for (int pid = 1; pid <= 100; ++pid) proc.add(std::to_string(pid), "bash\n");
  ScopedFileLimit limit(64);
  testing::FakeClock clock;
  ProcEditorProbe probe(clock, proc.root());
  EXPECT_FALSE(probe.codeRunning());
  size_t kept = openUnder(proc.root()).size();
  EXPECT_GT(kept, 0u);
  // With a soft limit of 64 the probe may keep at most 64 / 4 = 16 comm files, yet it keeps some
  // and still finds the editor at 77.
  EXPECT_LE(kept, 64u / 4);
  proc.add("77", "code\n");
  EXPECT_TRUE(probe.codeRunning());
}

uid_t nobody() {
  const passwd* entry = ::getpwnam("nobody");
  // Falls back to 65534 when the passwd database has no nobody entry.
  return entry != nullptr ? entry->pw_uid : 65534;
}

TEST(EditorScan, CountsOnlyTheOwnersProcesses) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  FakeProc proc;
  proc.add("1", "init\n");
  proc.add("20", "code\n");
  // Group -1 leaves the group unchanged; only the file owner changes, and that owner makes process
  // 20 another user's.
  ASSERT_EQ(::chown((proc.root() + "/20/comm").c_str(), nobody(), static_cast<gid_t>(-1)), 0);

  EditorScan mine(proc.root(), ::getuid(), 100);
  EXPECT_FALSE(mine.editorRunning());
  // isOwnEditor gives false for a listed process that is not the owner's editor, true for the
  // owner's editor, and nullopt once the process is gone.
  EXPECT_EQ(mine.isOwnEditor("20"), false);
  EXPECT_EQ(openUnder(proc.root()), (Names{"1/comm"})) << "another user's process needs no descriptor";
  proc.add("30", "code\n");
  EXPECT_TRUE(mine.editorRunning());

  EditorScan theirs(proc.root(), nobody(), 100);
  EXPECT_EQ(theirs.isOwnEditor("20"), true);
  EXPECT_EQ(theirs.isOwnEditor("30"), false);
}

bool commBecomes(const std::string& pid, const std::string& name) {
  return testing::eventually([&] {
    std::error_code error;
    return std::filesystem::exists("/proc/" + pid, error) && testing::readTextFile("/proc/" + pid + "/comm") == name;
  });
}

TEST(EditorScanOnThisMachine, KeptDescriptorShowsTheNameAfterExecAndGoesWithTheProcess) {
  EditorProgram editor;
  int gate[2];
  ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
  // The shell blocks on read until the test writes to the pipe, then execs the editor program at
  // "$0", so the same pid first has comm sh and then code.
  ChildProcess child({"sh", "-c", "read line; exec \"$0\" 60", editor.path()}, gate[0]);
  ::close(gate[0]);
  ASSERT_TRUE(commBecomes(child.pid(), "sh\n"));

  // Built after the child runs as sh, so the first listing keeps a descriptor for it before the
  // exec.
  EditorScan scan("/proc", ::getuid(), 100);
  const std::string folder = "/proc/" + child.pid();
  EXPECT_EQ(scan.isOwnEditor(child.pid()), false);
  EXPECT_EQ(openUnder(folder), Names{"comm"});

  ASSERT_EQ(::write(gate[1], "\n", 1), 1);
  ::close(gate[1]);
  ASSERT_TRUE(commBecomes(child.pid(), "code\n"));
  EXPECT_EQ(scan.isOwnEditor(child.pid()), true);
  // Still one comm file open for the child: the descriptor kept while it was sh reads the new name
  // after exec.
  EXPECT_EQ(openUnder(folder), Names{"comm"});

  std::string pid = child.pid();
  child.stop();
  EXPECT_EQ(scan.isOwnEditor(pid), std::nullopt);
  // After stop the folder is gone and the scan has closed the child's comm file.
  EXPECT_EQ(openUnder(folder), Names{});
}

TEST(EditorScanOnThisMachine, AnotherUsersEditorIsTheirsOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
  EditorProgram editor;
  // setpriv starts the editor program with nobody's user and group and no supplementary groups.
  ChildProcess theirEditor({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", editor.path(), "60"});
  ASSERT_TRUE(commBecomes(theirEditor.pid(), "code\n"));

  EditorScan mine("/proc", ::getuid(), 100);
  EXPECT_EQ(mine.isOwnEditor(theirEditor.pid()), false);
  EditorScan theirs("/proc", nobody(), 100);
  EXPECT_EQ(theirs.isOwnEditor(theirEditor.pid()), true);
  EXPECT_TRUE(theirs.editorRunning());
  theirEditor.stop();
  EXPECT_FALSE(theirs.editorRunning());
}

}  // namespace
}  // namespace tallywren
