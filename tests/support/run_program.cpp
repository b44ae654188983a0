/*
 * Starts a program as a child process for a test, feeds its standard input, collects its output
 * and turns its wait status into an Outcome. The Process constructor makes the pipes, forks and
 * executes; finish then polls the remaining pipe ends until they are closed and reaps the child,
 * and runProgram joins the two. Between them a test can write input, send signals or watch /proc
 * to learn where the child is blocked. A descriptor of -1 means closed or not in use throughout,
 * and the loops and destructors rely on that.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace listlinks::test {

namespace {

// Only a safety net for a program that hangs: a working run takes milliseconds.
constexpr auto kSafetyTimeout = std::chrono::seconds(60);

// Reads errno, so call it straight after the failing call, before anything else can change it.
[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Names are compared up to the '='. With "LANG=C" in `extra`, an inherited "LANG=de" is dropped
// and "LANG=C" is appended, so the program sees one value.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced |= x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The result points into `strings`, which must outlive it and stay unchanged. The closing null is
// the end mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Resetting to -1 makes a second close harmless and takes the descriptor out of the loop in
// finish.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A file that cannot be opened reads as empty, so callers polling /proc see no match instead of an
// error.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What /proc/self/fd/<fd> names: a file's path, "pipe:[inode]" for a pipe.
std::string fdPath(int fd) {
  // readlink adds no terminating zero, so the string is built from the returned length.
  char path[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// `run`'s command line: the program's own, or the runner's with the program's after it.
std::vector<std::string> commandLine(const Run& run, int stdinFd, int stdoutFd) {
  if (run.runUnder.empty()) return run.argv;
  std::vector<std::string> command;
  for (const std::string& word : run.runUnder) {
    // Resolved in the parent before the fork, while the descriptors still have the numbers passed
    // in.
    if (word == "{stdin}")
      command.push_back(fdPath(stdinFd));
    else if (word == "{stdout}")
      command.push_back(fdPath(stdoutFd));
    else
      command.push_back(word);
  }
  command.push_back(run.program);
  // Starts at 1 because `program` takes the place of argv[0]: {"strace", "-f"} with program "/p"
  // and argv {"x", "-v"} gives strace -f /p -v.
  for (std::size_t i = 1; i < run.argv.size(); ++i) command.push_back(run.argv[i]);
  return command;
}

}  // namespace

bool Outcome::exited() const { return WIFEXITED(status); }
// The raw status packs the code with other bits: on Linux a raw 256 decodes to exit code 1.
int Outcome::exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int Outcome::termSignal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

std::string Outcome::describe() const {
  std::string d = exited() ? "exit status " + std::to_string(exitCode())
                           : "killed by signal " + std::to_string(termSignal());
  return d + "\n--- stdout ---\n" + out + "\n--- stderr ---\n" + err;
}

Process::Process(const Run& run) {
  // A program that stops reading must not kill the test with SIGPIPE.
  static const bool ignoringSigpipe = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignoringSigpipe;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // closeStdin wins over stdinFd, and stdinFd over the pipe; standard output follows the same
  // order.
  const bool feed = run.stdinFd < 0 && !run.closeStdin;
  const bool capture = run.stdoutFd < 0 && !run.closeStdout;
  // Close-on-exec keeps the original pipe ends out of the program. If it inherited the write end
  // of its own input, it would never see end of file.
  if ((feed && ::pipe2(in, O_CLOEXEC) != 0) || (capture && ::pipe2(out, O_CLOEXEC) != 0) ||
      (!run.closeStderr && ::pipe2(err, O_CLOEXEC) != 0)) {
    fail("pipe");
  }
  std::vector<std::string> argv =
      commandLine(run, feed ? in[0] : run.stdinFd, capture ? out[1] : run.stdoutFd);
  const std::string path = run.runUnder.empty() ? run.program : run.runUnder.front();
  std::vector<std::string> env = mergedEnvironment(run.env);
  // These point into argv and env, so neither vector may change before execve. Building them
  // before the fork leaves the child no allocation to do.
  std::vector<char*> argp = pointers(argv);
  std::vector<char*> envp = pointers(env);

  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    // Start from default signal handling, whatever the test runner set.
    sigset_t none;
    sigemptyset(&none);
    // A signal mask survives both fork and exec, so signals blocked in the test would stay blocked
    // in the program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // Ignored signals stay ignored across execve. Coming after the SIGPIPE reset, this lets a Run
    // ask for SIGPIPE to be ignored too.
    for (const int ignored : run.ignoredSignals) ::signal(ignored, SIG_IGN);
    if (run.closeStdin)
      ::close(0);
    else if (feed)
      ::dup2(in[0], 0);
    else
      ::dup2(run.stdinFd, 0);
    if (run.closeStdout)
      ::close(1);
    else if (capture)
      ::dup2(out[1], 1);
    else
      ::dup2(run.stdoutFd, 1);
    if (run.closeStderr)
      ::close(2);
    else
      ::dup2(err[1], 2);
    if (run.addressSpaceLimit) {
      const rlimit limit = {*run.addressSpaceLimit, *run.addressSpaceLimit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    ::execve(path.c_str(), argp.data(), envp.data());
    // _exit skips the exit handlers and buffered output copied from the test process. A failed
    // execve thus appears as exit status 127, a failed limit as 126.
    _exit(127);
  }
  if (feed) {
    ::close(in[0]);
    inFd_ = in[1];
  }
  // The parent must drop its copy of the write end, or reading the output would never reach end of
  // file.
  if (capture) {
    ::close(out[1]);
    outFd_ = out[0];
  }
  if (!run.closeStderr) {
    ::close(err[1]);
    errFd_ = err[0];
  }
}

Process::~Process() {
  // Killing first lets the wait end even if the program hangs. After finish has reaped it, the pid
  // may belong to another process and must not be signalled.
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  closeFd(inFd_);
  closeFd(outFd_);
  closeFd(errFd_);
}

// A pipe may take part of the bytes, hence the loop. It blocks while the pipe is full and collects
// no output meanwhile; a closed reader shows up as an error that throws.
void Process::writeInput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(inFd_, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) fail("write to the program");
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
}

void Process::closeInput() { closeFd(inFd_); }

void Process::signal(int signal) {
  if (::kill(pid_, signal) != 0) fail("kill");
}

bool Process::waitUntilBlockedIn(long syscall, long firstArgument) {
  // /proc/<pid>/syscall: the number and arguments of the system call the task sleeps in.
  std::ostringstream expected;
  expected << syscall << " ";
  // /proc gives the number in decimal and arguments in hex, so call 1 on descriptor 1 is "1 0x1 ".
  // The trailing space keeps it from matching 0x10.
  if (firstArgument >= 0) expected << "0x" << std::hex << firstArgument << " ";
  const std::string path = "/proc/" + std::to_string(pid_);
  const auto deadline = std::chrono::steady_clock::now() + kSafetyTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string call = readFile(path + "/syscall");
    const std::string stat = readFile(path + "/stat");
    // The command name stands in parentheses and may itself contain spaces or ')', so the state
    // letter is looked for after the last one.
    const std::size_t close = stat.rfind(')');
    const bool sleeping = close != std::string::npos && stat.compare(close, 4, ") S ") == 0;
    if (sleeping && call.rfind(expected.str(), 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

long Process::blockedCallArgument(int index) {
  std::istringstream call(readFile("/proc/" + std::to_string(pid_) + "/syscall"));
  std::string word;
  // Word 0 is the call number, so argument 2 is the fourth word read. A running task shows too few
  // words, which gives -1.
  for (int i = 0; i <= index + 1; ++i) {
    if (!(call >> word)) return -1;
  }
  return word.rfind("0x", 0) == 0 ? std::stol(word, nullptr, 16) : -1;
}

bool Process::waitUntilStopped() {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kSafetyTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // WNOHANG returns 0 while nothing has changed, which keeps the deadline in force.
    const pid_t r = ::waitpid(pid_, &status, WUNTRACED | WNOHANG);
    if (r == pid_) return WIFSTOPPED(status);
    if (r < 0 && errno != EINTR) fail("waitpid");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

Outcome Process::finish(std::string_view rest) {
  Outcome outcome;
  std::size_t written = 0;
  // With nothing to send, the pipe is closed at once so the program sees end of input.
  if (inFd_ >= 0 && rest.empty()) closeFd(inFd_);
  char buf[65536];
  const auto deadline = std::chrono::steady_clock::now() + kSafetyTimeout;
  bool killed = false;
  while (inFd_ >= 0 || outFd_ >= 0 || errFd_ >= 0) {
    pollfd fds[3];
    int n = 0;
    if (inFd_ >= 0) fds[n++] = {inFd_, POLLOUT, 0};
    if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
    // The 100 ms limit wakes the loop without any events, so the deadline below is still checked.
    const int ready = ::poll(fds, static_cast<nfds_t>(n), 100);
    if (ready < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      // The loop goes on after the kill, so output already in the pipes is still collected.
      killed = true;
      outcome.err += "[the test killed the program after its safety timeout]\n";
    }
    for (int i = 0; i < n; ++i) {
      // A hang-up or error also sets revents; the read below then reports the end and closes the
      // descriptor.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd_) {
        const ssize_t w = ::write(inFd_, rest.data() + written,
                                  std::min<std::size_t>(rest.size() - written, 65536));
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == rest.size())
          closeFd(inFd_);  // done, or the program stopped reading
      } else {
        int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
        std::string& sink = fds[i].fd == outFd_ ? outcome.out : outcome.err;
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r > 0) {
          sink.append(buf, static_cast<std::size_t>(r));
        } else if (r == 0 || errno != EINTR) {
          closeFd(fd);
        }
      }
    }
  }
  while (::waitpid(pid_, &outcome.status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  // Stops the destructor from signalling the pid. Call finish once: a second call has no child
  // left to wait for and throws.
  reaped_ = true;
  return outcome;
}

Outcome runProgram(const Run& run) {
  Process process(run);
  // Unset and empty input both mean immediate end of file. The temporary string lives until finish
  // returns, so the view stays valid.
  return process.finish(run.input.value_or(""));
}

// Three lines give targets 100000 to 100002. Up to 900000 lines the numbers keep six digits, so
// text order equals numeric order.
std::string manyLinks(int lines) {
  std::string doc;
  for (int i = 0; i < lines; ++i) {
    doc.append("<a href=\"https://example.org/").append(std::to_string(100000 + i)).append("\">");
  }
  return doc;
}

// Must use the same address and numbering as manyLinks, since it is the expected report for that
// document.
std::string manyLinksReport(int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    out.append("https://example.org/").append(std::to_string(100000 + i)).append("\n");
  }
  return out;
}

Run listlinks(std::string input) {
  Run run;
  run.program = LISTLINKS_PROGRAM;
  run.argv = {LISTLINKS_PROGRAM};
  run.input = std::move(input);
  return run;
}

PseudoTerminal::PseudoTerminal() {
  // O_NOCTTY keeps the terminal from becoming the test's controlling one.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Failure leaves slave_ at -1 rather than throwing; the destructor still closes the master if it
  // was opened.
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t;
  if (slave_ >= 0 && ::tcgetattr(slave_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
  }
}

PseudoTerminal::~PseudoTerminal() {
  closeSlave();
  closeFd(master_);
}

void PseudoTerminal::closeSlave() { closeFd(slave_); }

// Blocks until the last slave descriptor is closed. The test's own counts too, so call closeSlave
// first.
std::string PseudoTerminal::drain() const {
  std::string all;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      all.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return all;  // EIO once every writer has closed its side
    }
  }
}

std::string straceProgram() {
  // The search and trial run happen once per test process, and later calls reuse the answer.
  static const std::string found = [] {
    std::string strace;
    const char* path = ::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    // Stops at the first match, as PATH order demands.
    for (std::string directory; strace.empty() && std::getline(directories, directory, ':');) {
      const std::string candidate = directory + "/strace";
      if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) strace = candidate;
    }
    if (strace.empty()) return strace;
    // Installed is not enough: a container may forbid ptrace.
    Run probe;
    probe.program = strace;
    probe.argv = {strace, "-qq", "-o", "/dev/null", "/bin/true"};
    probe.input = "";
    return runProgram(probe).exitCode() == 0 ? strace : std::string();
  }();
  return found;
}

long writeCallCount(pid_t pid) {
  std::istringstream io(readFile("/proc/" + std::to_string(pid) + "/io"));
  std::string key;
  long value = 0;
  // Reads name and number pairs such as "syscw: 42". An unreadable file yields no pairs and so -1.
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

}  // namespace listlinks::test
