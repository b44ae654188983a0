// Signals, terminals and memory exhaustion, observed on the running program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

namespace listlinks::test {
namespace {

// Where the program waits: for input in ppoll(2), for a reader in write(2) on standard output.
bool waitUntilWaitingForInput(Process& p) { return p.waitUntilBlockedIn(SYS_ppoll); }
bool waitUntilWaitingToWrite(Process& p) { return p.waitUntilBlockedIn(SYS_write, 1); }

Run utf8Run() {
  test::Run run = listlinks("");
  run.env = {"LC_ALL=C.UTF-8"};
  return run;
}

TEST(Interrupt, WhileWaitingOnPipeDiesOfIt) {
  Process p(utf8Run());
  p.writeInput("<a href=\"x\">");
  ASSERT_TRUE(waitUntilWaitingForInput(p));
  p.signal(SIGINT);
  const Outcome o = p.finish();
  EXPECT_EQ(o.termSignal(), SIGINT) << o.describe();
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

TEST(Interrupt, WhileWaitingOnTerminalDiesOfIt) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave(), 0) << "no pseudo-terminal";
  test::Run run = utf8Run();
  run.stdinFd = pty.slave();
  Process p(run);
  pty.closeSlave();
  ASSERT_TRUE(waitUntilWaitingForInput(p));
  p.signal(SIGINT);
  const Outcome o = p.finish();
  EXPECT_EQ(o.termSignal(), SIGINT) << o.describe();
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

// The program is blocked writing to a reader that does not read; the interrupt still ends it.
TEST(Interrupt, WhileWritingDiesOfIt) {
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  test::Run run = utf8Run();
  run.stdoutFd = pipeFds[1];
  Process p(run);
  ::close(pipeFds[1]);
  p.writeInput(manyLinks(50000));
  p.closeInput();
  ASSERT_TRUE(waitUntilWaitingToWrite(p));
  p.signal(SIGINT);
  // The flush on the way out may block on the full pipe again: read it empty meanwhile.
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  const Outcome o = p.finish();
  EXPECT_EQ(o.termSignal(), SIGINT) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(manyLinksReport(50000).compare(0, out.size(), out), 0) << "not a prefix of the report";
  // The pipe took one block before the program blocked; the held one came with the flush.
  EXPECT_GT(out.size(), 65536u);
}

// True when /proc says the program no longer catches SIGINT (its one-shot handler has run).
bool waitUntilInterruptNotCaught(pid_t pid) {
  for (int i = 0; i < 60000; ++i) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigCgt:", 0) == 0) {
        const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        if ((caught & (1ull << (SIGINT - 1))) == 0) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The first interrupt's flush is stuck on a reader that does not read; a second one ends it.
TEST(Interrupt, SecondOneEndsItAtOnce) {
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  test::Run run = utf8Run();
  run.stdoutFd = pipeFds[1];
  Process p(run);
  ::close(pipeFds[1]);
  p.writeInput(manyLinks(50000));
  p.closeInput();
  ASSERT_TRUE(waitUntilWaitingToWrite(p));
  p.signal(SIGINT);
  ASSERT_TRUE(waitUntilInterruptNotCaught(p.pid()));
  ASSERT_TRUE(waitUntilWaitingToWrite(p));
  p.signal(SIGINT);
  const Outcome o = p.finish();
  ::close(pipeFds[0]);
  EXPECT_EQ(o.termSignal(), SIGINT) << o.describe();
  EXPECT_EQ(o.err, "");
}

TEST(TerminalStop, StopsThenCarriesOnWhenContinued) {
  Process p(utf8Run());
  p.writeInput("<a href=\"b\">");
  ASSERT_TRUE(waitUntilWaitingForInput(p));
  p.signal(SIGTSTP);
  ASSERT_TRUE(p.waitUntilStopped());
  p.signal(SIGCONT);
  const Outcome o = p.finish("<a href=\"a\">");
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.out, "a\nb\n");
  EXPECT_EQ(o.err, "");
}

// Stopped and continued again and again while waiting, with input coming between the stops.
TEST(TerminalStop, ManyStopsWhileWaitingChangeNothing) {
  Process p(utf8Run());
  const char* pieces[] = {"<a href=\"d\">", "<a href=", "\"c\">", "", "<a href=\"b\">"};
  for (const char* piece : pieces) {
    p.writeInput(piece);
    ASSERT_TRUE(waitUntilWaitingForInput(p));
    p.signal(SIGTSTP);
    ASSERT_TRUE(p.waitUntilStopped());
    p.signal(SIGCONT);
  }
  const Outcome o = p.finish("<a href=\"a\">");
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.out, "a\nb\nc\nd\n");
  EXPECT_EQ(o.err, "");
}

// A broken-pipe signal from outside is not a failed write, and a wait for input is not a read:
// the program goes on waiting.
TEST(BrokenPipeSignal, WhileWaitingForInputChangesNothing) {
  Process p(utf8Run());
  p.writeInput("<a href=\"b\">");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(waitUntilWaitingForInput(p));
    p.signal(SIGPIPE);
  }
  ASSERT_TRUE(waitUntilWaitingForInput(p));
  const Outcome o = p.finish("<a href=\"a\">");
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.out, "a\nb\n");
  EXPECT_EQ(o.err, "");
}

// A background job of a script starts with these ignored; they must stay so.
class IgnoredByParentTest : public testing::TestWithParam<int> {};

TEST_P(IgnoredByParentTest, SignalChangesNothing) {
  test::Run run = utf8Run();
  run.ignoredSignals = {GetParam()};
  Process p(run);
  p.writeInput("<a href=\"b\">");
  ASSERT_TRUE(waitUntilWaitingForInput(p));
  p.signal(GetParam());
  const Outcome o = p.finish("<a href=\"a\">");
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.out, "a\nb\n");
  EXPECT_EQ(o.err, "");
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredByParentTest, testing::Values(SIGINT, SIGTSTP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "Interrupt" : "TerminalStop");
                         });

// Blocks the program on an output nobody reads, then counts the write calls it has made.
long writeCallsWhenBlocked(Process& p, int lines) {
  p.writeInput(manyLinks(lines));
  p.closeInput();
  if (!waitUntilWaitingToWrite(p)) return -1;
  return writeCallCount(p.pid());
}

TEST(Buffering, TerminalIsWrittenLineByLine) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave(), 0) << "no pseudo-terminal";
  test::Run run = utf8Run();
  run.stdoutFd = pty.slave();
  Process p(run);
  pty.closeSlave();
  const int lines = 20000;  // far more than a terminal holds unread
  const long calls = writeCallsWhenBlocked(p, lines);
  if (calls < 0) GTEST_SKIP() << "/proc/<pid>/io not readable";
  // The terminal holds some kilobytes: one write per line of 28 bytes gives a hundred or more.
  EXPECT_GE(calls, 100);
  EXPECT_EQ(pty.drain(), manyLinksReport(lines));
  const Outcome o = p.finish();
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.err, "");
}

TEST(Buffering, PipeIsWrittenInBlocks) {
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  test::Run run = utf8Run();
  run.stdoutFd = pipeFds[1];
  Process p(run);
  ::close(pipeFds[1]);
  const long calls = writeCallsWhenBlocked(p, 20000);
  ::close(pipeFds[0]);
  if (calls < 0) GTEST_SKIP() << "/proc/<pid>/io not readable";
  // A 64 KiB pipe takes one 64 KiB block, the next write waits: a line at a time would have made
  // over two thousand calls. (A sanitizer runtime makes a few writes of its own.)
  EXPECT_LT(calls, 10);
  p.finish();
}

#ifndef LISTLINKS_SANITIZE
TEST(Memory, InputLargerThanAddressSpaceIsReported) {
  char path[] = "/tmp/listlinks-sparse-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  const off_t size = off_t{1} << 30;  // sparse: no disk is used
  ASSERT_EQ(::ftruncate(fd, size), 0);
  test::Run run = utf8Run();
  run.stdinFd = fd;
  run.addressSpaceLimit = rlim_t{256} << 20;
  const Outcome o = runProgram(run);
  ::close(fd);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "listlinks: memory exhausted (allocating 1073741825 bytes for the input text)\n");
}
#endif

}  // namespace
}  // namespace listlinks::test
