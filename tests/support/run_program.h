#pragma once

#include <optional>
#include <string>
#include <vector>

namespace listlinks::test {

// How to run the program under test.
struct Run {
  std::string program;                // path to execute
  std::vector<std::string> argv;      // argv as given, argv[0] included; empty means no arguments
  std::vector<std::string> env;       // NAME=VALUE entries added to (or replacing) the environment
  std::optional<std::string> input;   // bytes on standard input (a pipe closed after them)
  int stdinFd = -1;                   // used instead of `input` when >= 0 (dup'ed onto fd 0)
  int stdoutFd = -1;                  // used instead of a capturing pipe when >= 0
  bool closeStdin = false;            // start with fd 0 closed
  bool closeStdout = false;           // start with fd 1 closed
};

// What the run gave.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // raw wait status

  bool exited() const;
  int exitCode() const;    // -1 unless exited
  int termSignal() const;  // 0 unless killed by a signal
  std::string describe() const;  // everything, for failure messages
};

// Runs `run` to completion: writes the input while collecting both outputs, then waits.
Outcome runProgram(const Run& run);

// A Run of the built listlinks with `input` on standard input.
Run listlinks(std::string input);

}  // namespace listlinks::test
