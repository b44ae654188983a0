// System calls that fail or are cut short under the running program: faults injected by strace
// on the calls on standard input and output only, and a real short write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"

namespace listlinks::test {
namespace {

const std::string kSmall = "<a href=\"b\"><a href=\"a\">";
const std::string kSmallReport = "a\nb\n";

// A document whose report is several output blocks and whose input is several reads.

const int kLines = 20000;  // about 600 KB of output
const std::string kLarge = manyLinks(kLines);
const std::string kLargeReport = manyLinksReport(kLines);

const std::string kReadError =
    "listlinks: error reading standard input: Input/output error (EIO)\n";
const std::string kWriteError =
    "listlinks: error writing standard output: Input/output error (EIO)\n";
const std::string kFull =
    "listlinks: error writing standard output: No space left on device (ENOSPC)\n";

struct FaultCase {
  const char* name;
  std::vector<std::string> faults;  // what follows strace's -e inject=
  const std::string* input;
  const std::string* out;
  std::string err;
  int status;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class InjectedFaultTest : public testing::TestWithParam<FaultCase> {};

// The program's environment under strace: the leak checker cannot work under ptrace, and the other
// process tests run it.
std::vector<std::string> tracedEnvironment() {
#ifdef LISTLINKS_SANITIZE
  return {"LC_ALL=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
#else
  return {"LC_ALL=C.UTF-8"};
#endif
}

// strace's log of one run, removed with it.
class TraceLog {
 public:
  TraceLog() {
    char path[] = "/tmp/listlinks-strace-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd >= 0) ::close(fd);
    path_ = path;
  }
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;
  ~TraceLog() { ::unlink(path_.c_str()); }

  const std::string& path() const { return path_; }

  // True when the log shows a call of `syscall` whose result strace made up.
  bool injected(const std::string& syscall) const {
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
      if (line.find(" " + syscall + "(") != std::string::npos &&
          line.find("(INJECTED)") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

 private:
  std::string path_;
};

TEST_P(InjectedFaultTest, EndsAsExpected) {
  const std::string strace = straceProgram();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const FaultCase& c = GetParam();
  const TraceLog log;
  test::Run run = listlinks(*c.input);
  run.env = tracedEnvironment();
  // Only the calls on the two streams: the loader's reads and the diagnostic's write go untouched.
  run.runUnder = {strace, "-f", "-qq", "-o", log.path(), "-P", "{stdin}", "-P", "{stdout}"};
  for (const std::string& fault : c.faults) {
    run.runUnder.push_back("-e");
    run.runUnder.push_back("inject=" + fault);
  }
  const Outcome o = runProgram(run);
  EXPECT_EQ(o.exitCode(), c.status) << o.describe();
  EXPECT_EQ(o.out, *c.out) << o.describe();
  EXPECT_EQ(o.err, c.err) << o.describe();
  for (const std::string& fault : c.faults) {
    const std::string syscall = fault.substr(0, fault.find(':'));
    EXPECT_TRUE(log.injected(syscall)) << "no " << syscall << " failed: the fault was not injected";
  }
}

const std::string kNothing;

const FaultCase kFaults[] = {
    // Interrupted calls are made again; the interrupt logic has nothing to do with them.
    {"FirstReadsInterrupted", {"read:error=EINTR:when=1..3"}, &kSmall, &kSmallReport, "", 0},
    {"ReadsOfLargeInputInterrupted",
     {"read:error=EINTR:when=1..3", "ppoll:error=EINTR:when=2..3"},
     &kLarge,
     &kLargeReport,
     "",
     0},
    {"WaitsForInputInterrupted", {"ppoll:error=EINTR:when=1..3"}, &kSmall, &kSmallReport, "", 0},
    {"FirstWritesInterrupted", {"write:error=EINTR:when=1..3"}, &kSmall, &kSmallReport, "", 0},
    {"WritesOfLargeOutputInterrupted",
     {"write:error=EINTR:when=1..3"},
     &kLarge,
     &kLargeReport,
     "",
     0},
    {"EveryOtherReadAndWriteInterrupted",
     {"read:error=EINTR:when=1+2", "write:error=EINTR:when=1+2"},
     &kLarge,
     &kLargeReport,
     "",
     0},
    // Reading fails: nothing is written.
    {"FirstReadFails", {"read:error=EIO:when=1"}, &kSmall, &kNothing, kReadError, 1},
    {"ReadAtEndOfInputFails", {"read:error=EIO:when=2"}, &kSmall, &kNothing, kReadError, 1},
    {"LaterReadOfLargeInputFails", {"read:error=EIO:when=3"}, &kLarge, &kNothing, kReadError, 1},
    // Writing fails while the report is being written, or at the flush when the run is done.
    {"WriteDuringRunFailsWithEio", {"write:error=EIO:when=1"}, &kLarge, &kNothing, kWriteError, 1},
    {"WriteDuringRunFailsWithEnospc", {"write:error=ENOSPC:when=1"}, &kLarge, &kNothing, kFull, 1},
    {"FinalFlushFailsWithEio", {"write:error=EIO:when=1"}, &kSmall, &kNothing, kWriteError, 1},
    {"FinalFlushFailsWithEnospc", {"write:error=ENOSPC:when=1"}, &kSmall, &kNothing, kFull, 1},
    // A broken pipe is a reader gone away, whatever causes it.
    {"WriteDuringRunFailsWithEpipe", {"write:error=EPIPE:when=1"}, &kLarge, &kNothing, "", 0},
    {"FinalFlushFailsWithEpipe", {"write:error=EPIPE:when=1"}, &kSmall, &kNothing, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Faults, InjectedFaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// A later write fails: what went before stays written, nothing after it, and it is reported.
TEST(InjectedFault, LaterWriteFailureKeepsWhatWasWritten) {
  const std::string strace = straceProgram();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed or may not trace here";
  test::Run run = listlinks(kLarge);
  run.env = tracedEnvironment();
  run.runUnder = {strace,     "-f",        "-qq",
                  "-o",       "/dev/null", "-P",
                  "{stdout}", "-e",        "inject=write:error=EIO:when=3"};
  const Outcome o = runProgram(run);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.err, kWriteError);
  EXPECT_FALSE(o.out.empty());
  EXPECT_LT(o.out.size(), kLargeReport.size());
  EXPECT_EQ(kLargeReport.compare(0, o.out.size(), o.out), 0) << "not a prefix of the report";
}

// A signal whose handler returns ends a write blocked on a full pipe early with the count of
// what it wrote: a real short write. The program writes the rest, and the output is whole.
TEST(ShortWrite, RestIsWritten) {
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  const int capacity = ::fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  test::Run run = listlinks("");
  run.env = {"LC_ALL=C.UTF-8"};
  run.stdoutFd = pipeFds[1];
  Process p(run);
  ::close(pipeFds[1]);
  p.writeInput(kLarge);
  p.closeInput();
  ASSERT_TRUE(p.waitUntilBlockedIn(SYS_write, 1));
  const long wanted = p.blockedCallArgument(2);
  ASSERT_GT(wanted, capacity) << "the write fits the pipe: it cannot be cut short";
  // SIGPIPE's handler does nothing, so the program just carries on.
  p.signal(SIGPIPE);
  // The next write asks for what the short one left: the count less what the pipe took.
  long next = wanted;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (next == wanted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (p.waitUntilBlockedIn(SYS_write, 1)) next = p.blockedCallArgument(2);
  }
  EXPECT_EQ(next, wanted - capacity);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  const Outcome o = p.finish();
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(out == kLargeReport) << "the output is not the whole report: " << out.size()
                                   << " bytes of " << kLargeReport.size();
}

}  // namespace
}  // namespace listlinks::test
