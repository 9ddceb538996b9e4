/*
 * Tests ProcEditorProbe, which says whether the editor runs by scanning a proc-like folder for
 * processes whose comm is code or code-insiders, and whether it has the focus by asking xdotool
 * for the process behind the active window. FakeProc builds the process tables, StubTools puts
 * shell scripts named xdotool first on PATH, and FakeClock drives the pause after a hung query. A
 * focus answer counts only when it is a plain number naming a process in the table; failed, blank
 * or odd answers fall back to the running scan. A last test watches a real editor-like process in
 * the live process table.
 */
#include "reminders/editor_probe.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_clock.h"
#include "support/fake_editor.h"
#include "support/fake_proc.h"
#include "support/program.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::FakeClock;
using testing::FakeEditorProcess;
using testing::FakeProc;
using testing::ScopedEnv;
using testing::StubTools;
using testing::TempDir;
using testing::writeTextFile;

// Only the focus query's pause reads the clock.
const FakeClock kStillClock;

// Matching ignores case and white space around the name; only the exact names code and
// code-insiders count, so code-oss, codes, code- and an empty comm do not.
TEST(CodeRunning, OnlyTheTwoEditorNamesCount) {
  const std::pair<const char*, bool> cases[] = {
      {"code\n", true},           {"Code\n", true},           {"CODE", true},
      {" code \n", true},         {"\tcode\r\n", true},       {"code-insiders\n", true},
      {"Code-Insiders\n", true},  {"code-oss\n", false},      {"codium\n", false},
      {"vscode\n", false},        {"codes\n", false},         {"code-\n", false},
      {"co de\n", false},         {"code-insiders2\n", false}, {"", false},
  };
  // Each case gets a fresh table with the candidate between two other processes, so only the comm
  // under test can make the answer true.
  for (const auto& [comm, expected] : cases) {
    FakeProc proc;
    proc.add("1", "systemd\n");
    proc.add("20", comm);
    proc.add("300", "bash\n");
    EXPECT_EQ(ProcEditorProbe(kStillClock, proc.root()).codeRunning(), expected) << '"' << comm << '"';
  }
}

// Only entries that are folders with integer names are processes; the decoys are named folders,
// numbers with trailing text, a plain file and a symlink to a folder, all holding code, and none
// may be counted.
TEST(CodeRunning, LooksOnlyAtProcessFolders) {
  FakeProc decoys;
  decoys.add("self", "code\n");
  decoys.add("1a", "code\n");
  decoys.add("0x10", "code\n");
  decoys.add("-", "code\n");
  decoys.add("+-5", "code\n");
  decoys.add("7 ", "code\n");
  decoys.add("1", "init\n");
  writeTextFile(decoys.root() + "/version", "Linux version 6\n");
  writeTextFile(decoys.root() + "/42", "code\n");
  std::filesystem::create_directory_symlink(decoys.root() + "/self", decoys.root() + "/43");
  EXPECT_FALSE(ProcEditorProbe(kStillClock, decoys.root()).codeRunning());

  // Signed numbers are numbers too.
  for (const char* pid : {"+7", "-7", "0", "007"}) {
    FakeProc proc;
    proc.add("self", "bash\n");
    proc.add(pid, "code\n");
    EXPECT_TRUE(ProcEditorProbe(kStillClock, proc.root()).codeRunning()) << pid;
  }
}

TEST(CodeRunning, UnlistableTableMeansNoEditor) {
  TempDir dir;
  writeTextFile(dir / "file", "");
  // A missing root and a root that is a file both fail to list; the probe then reports no editor
  // instead of an error.
  for (const std::string& root : {dir / "missing", dir / "file"}) {
    ProcEditorProbe probe(kStillClock, root);
    EXPECT_FALSE(probe.codeRunning()) << root;
    // PATH holds only the temporary folder, where no xdotool exists, so codeForeground falls back
    // to the same failed scan.
    ScopedEnv path("PATH", dir.path().c_str());  // no xdotool either
    EXPECT_FALSE(probe.codeForeground()) << root;
  }
}

TEST(CodeRunning, FollowsTheTableAcrossCalls) {
  // The probe first looks again at the editor it found last time.
  FakeProc proc;
  // The probe is built over an empty table, so it must read the folder again at each call rather
  // than at construction.
  ProcEditorProbe probe(kStillClock, proc.root());
  proc.add("1", "init\n");
  proc.add("20", "code\n");
  EXPECT_TRUE(probe.codeRunning());
  EXPECT_TRUE(probe.codeRunning());
  proc.remove("20");
  EXPECT_FALSE(probe.codeRunning());
  proc.add("300", "code-insiders\n");
  EXPECT_TRUE(probe.codeRunning());
  // Rewriting the comm under the same number checks that the remembered editor's name is read
  // again, not assumed.
  proc.add("300", "bash\n");  // the number now belongs to another program
  EXPECT_FALSE(probe.codeRunning());
  proc.add("5", "code\n");
  // With two editors, removing 5 still leaves 9000, so the answer stays true until both are gone.
  proc.add("9000", "Code\n");
  EXPECT_TRUE(probe.codeRunning());
  proc.remove("5");
  EXPECT_TRUE(probe.codeRunning());
  proc.remove("9000");
  EXPECT_FALSE(probe.codeRunning());
}

// The focus query goes through stub xdotool scripts first on PATH; the
// shell that runs them comes from the system folders after it.
class CodeForegroundTest : public ::testing::Test {
 protected:
  CodeForegroundTest() {
    for (FakeProc* proc : {&withEditor_, &withoutEditor_}) {
      proc->add("1", "init\n");
      proc->add("30", "bash\n");
      // Answers that are not plain numbers would find these if used as given.
      proc->add("12abc", "bash\n");
      proc->add("+30", "bash\n");
      std::filesystem::create_directory(proc->beside("9"));
      writeTextFile(proc->beside("9") + "/comm", "bash\n");
    }
    withEditor_.add("20", "code\n");
  }

  const FakeProc& tree(bool editorRuns) const { return editorRuns ? withEditor_ : withoutEditor_; }

  FakeClock clock_;
  FakeProc withEditor_;
  FakeProc withoutEditor_;
};

TEST_F(CodeForegroundTest, FocusedProcessDecidesAndFailuresFallBackToTheScan) {
  struct Case {
    const char* name;
    std::optional<std::string> xdotool;  // script; none: not installed
    bool editorRuns;
    bool expected;
  };
  // The stub exits with 1 unless xdotool is asked exactly getactivewindow getwindowpid and the
  // test's environment reached it; a wrong query then falls back to the scan and gives true,
  // failing the case that expects false.
  const std::string askedRightly =
      "[ \"$*\" = 'getactivewindow getwindowpid' ] && [ \"$PROBE_TEST_MARK\" = yes ] || exit 1\n";
  // While the editor runs, only a plain number naming a non-editor gives false; white space around
  // it is trimmed, but a nonzero exit, a killed shell, a sign, a path, non-digits or a number with
  // no process all fall back to the scan.
  const Case cases[] = {
      {"no xdotool, editor runs", std::nullopt, true, true},
      {"no xdotool, no editor", std::nullopt, false, false},
      {"editor focused", "echo 20\n", true, true},
      {"another window focused", askedRightly + "echo 30\n", true, false},
      {"answer padded with white space", "printf ' \\t30 \\n'\n", true, false},
      {"query fails", "echo 30; exit 1\n", true, true},
      {"query fails, no editor", "exit 3\n", false, false},
      {"shell killed by a signal",
       "echo 30; [ \"$(cat /proc/$PPID/comm)\" = sh ] && kill -9 $PPID; exit 0\n", true, true},
      {"empty answer", "true\n", true, true},
      {"blank answer, no editor", "echo ' '\n", false, false},
      {"answer not a number", "echo 12abc\n", true, true},
      {"answer with a sign", "echo +30\n", true, true},
      {"answer is a path", "echo ../9\n", true, true},
      {"answer names no process", "echo 99\n", true, true},
      {"answer names no process, no editor", "echo 99\n", false, false},
  };
  ScopedEnv mark("PROBE_TEST_MARK", "yes");
  for (const Case& c : cases) {
    StubTools tools(std::vector<std::string>{});
    if (c.xdotool) tools.addScript("xdotool", *c.xdotool);
    std::string path = c.xdotool ? tools.bin() + ":/usr/bin:/bin" : tools.bin();
    ScopedEnv pathEnv("PATH", path.c_str());
    EXPECT_EQ(ProcEditorProbe(clock_, tree(c.editorRuns).root()).codeForeground(), c.expected) << c.name;
  }
}

// Lets this process adopt orphaned descendants, so that a test can reap them
// and see how they ended.
class ScopedSubreaper {
 public:
  ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~ScopedSubreaper() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // Reaps every adopted child left over without blocking, so none stay behind as zombies.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  ScopedSubreaper(const ScopedSubreaper&) = delete;
  ScopedSubreaper& operator=(const ScopedSubreaper&) = delete;
};

TEST_F(CodeForegroundTest, HungQueryIsKilledFallsBackAndPausesForAMinute) {
  ScopedSubreaper subreaper;
  TempDir scratch;
  std::string pidFile = scratch / "sleep.pid";
  std::string starts = scratch / "starts";
  StubTools tools(std::vector<std::string>{});
  // Each start appends one line to starts, and the sleep's pid is recorded before wait blocks, so
  // the test can count starts and find the grandchild that the cut-off must kill.
  tools.addScript("xdotool", "echo >> " + starts + "\nsleep 30 &\necho $! > " + pidFile + "\nwait\n");
  ScopedEnv path("PATH", (tools.bin() + ":/usr/bin:/bin").c_str());
  // echo writes one byte per start, so the file size equals the number of starts.
  auto startCount = [&] { return testing::fileExists(starts) ? testing::readTextFile(starts).size() : 0; };

  for (bool editorRuns : {true, false}) {
    SCOPED_TRACE(editorRuns ? "editor runs" : "no editor");
    std::filesystem::remove(starts);
    ProcEditorProbe probe(clock_, tree(editorRuns).root(), std::chrono::milliseconds(300));
    for (int cutOff = 0; cutOff < 2; ++cutOff) {
      std::filesystem::remove(pidFile);
      auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(probe.codeForeground(), editorRuns);
      auto took = std::chrono::steady_clock::now() - started;
      // The call must have waited out the 300 ms limit but not the 30 s sleep, so took lies
      // between 300 ms and 5 s.
      EXPECT_GE(took, std::chrono::milliseconds(300));
      EXPECT_LT(took, std::chrono::seconds(5));

      // The stub's own child was killed with the rest of the group.
      ASSERT_TRUE(testing::fileExists(pidFile));
      pid_t sleeper = std::stoi(testing::readTextFile(pidFile));
      int status = 0;
      ASSERT_TRUE(testing::eventually([&] { return ::waitpid(sleeper, &status, WNOHANG) == sleeper; },
                                      std::chrono::seconds(5)));
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

      // For the next minute the query counts as failed without being started.
      EXPECT_EQ(probe.codeForeground(), editorRuns);
      // At 59 s after the cut-off the pause still holds, so the count stays at one start per
      // round; the extra second below reaches 60 s, and the next round starts the query again,
      // making the count 2.
      clock_.advance(std::chrono::seconds(59));
      EXPECT_EQ(probe.codeForeground(), editorRuns);
      EXPECT_EQ(startCount(), cutOff + 1u);
      clock_.advance(std::chrono::seconds(1));
    }
  }
}

TEST(CodeRunningOnThisMachine, SeesARealEditorProcessComeAndGo) {
  // An editor already running would keep codeRunning true after stop.
  if (testing::editorRunsOnThisMachine()) GTEST_SKIP() << "an editor already runs on this machine";
  // With no root given, the probe reads the machine's live processes, where FakeEditorProcess
  // appears.
  ProcEditorProbe probe(kStillClock);
  FakeEditorProcess editor;
  ASSERT_TRUE(editor.started());
  EXPECT_TRUE(probe.codeRunning());
  editor.stop();
  EXPECT_FALSE(probe.codeRunning());
}

}  // namespace
}  // namespace tallywren
