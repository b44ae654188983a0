#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace listlinks::test {

// How to run the program under test.
struct Run {
  std::string program;               // path to execute
  std::vector<std::string> argv;     // argv as given, argv[0] included; empty means no arguments
  std::vector<std::string> env;      // NAME=VALUE entries added to (or replacing) the environment
  std::optional<std::string> input;  // bytes on standard input (a pipe closed after them)
  int stdinFd = -1;                  // used instead of `input` when >= 0 (dup'ed onto fd 0)
  int stdoutFd = -1;                 // used instead of a capturing pipe when >= 0
  bool closeStdin = false;           // start with fd 0 closed
  bool closeStdout = false;          // start with fd 1 closed
  bool closeStderr = false;          // start with fd 2 closed
  std::vector<int> ignoredSignals;   // signals the program starts with ignored, as nohup does
  std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS of the program, in bytes
  // A command to run the program under (strace and its options, say), put before `program`,
  // which then gets `program` as its argv[0]. "{stdin}" and "{stdout}" in it stand for the path
  // of the program's standard input and output ("pipe:[inode]" for a pipe), so a tracer can
  // keep to the calls on those streams.
  std::vector<std::string> runUnder;
};

// What the run gave.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // raw wait status

  bool exited() const;
  int exitCode() const;          // -1 unless exited
  int termSignal() const;        // 0 unless killed by a signal
  std::string describe() const;  // everything, for failure messages
};

// A started program that the test drives step by step: its standard input is a pipe the test
// holds open (unless the Run gives it another), its standard output and error are collected by
// `finish`. Killed and reaped if the test leaves it running.
class Process {
 public:
  explicit Process(const Run& run);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid() const { return pid_; }

  // Writes `bytes` to the program's standard input pipe.
  void writeInput(std::string_view bytes);

  // Closes the program's standard input pipe: the end of its input.
  void closeInput();

  // Sends `signal` to the program.
  void signal(int signal);

  // Waits until the program sleeps in the system call numbered `syscall` (SYS_write, say) with
  // `firstArgument` (a file descriptor, say; any when negative), as /proc tells. False after the
  // safety timeout.
  bool waitUntilBlockedIn(long syscall, long firstArgument = -1);

  // The argument numbered `index` (from 0) of the system call the program sleeps in, as /proc
  // tells; -1 when it is not in one.
  long blockedCallArgument(int index);

  // Waits until the program has stopped (WUNTRACED). False when it ended instead.
  bool waitUntilStopped();

  // Writes `rest` to standard input and closes it, collects both outputs to their end and reaps
  // the program; kills it after a generous safety timeout.
  Outcome finish(std::string_view rest = {});

 private:
  pid_t pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool reaped_ = false;
};

// A pseudo-terminal in raw mode, so what the program writes arrives byte for byte. Give `slave`
// to a Run as stdinFd or stdoutFd, then close it with `closeSlave` once the program has started.
class PseudoTerminal {
 public:
  PseudoTerminal();  // `slave` < 0 when none could be opened
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  int slave() const { return slave_; }
  void closeSlave();
  // Everything written to the terminal until its last writer has closed it.
  std::string drain() const;

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Runs `run` to completion: writes the input while collecting both outputs, then waits.
Outcome runProgram(const Run& run);

// A document of `lines` anchors with distinct targets, and the report it gives: the targets are
// numbered from 100000, so their order is their number's.
std::string manyLinks(int lines);
std::string manyLinksReport(int lines);

// A Run of the built listlinks with `input` on standard input.
Run listlinks(std::string input);

// The path of strace when it is installed and may trace a program here; empty otherwise.
std::string straceProgram();

// The syscw line of /proc/<pid>/io: how many write calls the program has made; -1 when unknown.
long writeCallCount(pid_t pid);

}  // namespace listlinks::test
