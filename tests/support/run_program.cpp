#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace listlinks::test {

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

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

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

bool Outcome::exited() const { return WIFEXITED(status); }
int Outcome::exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int Outcome::termSignal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

std::string Outcome::describe() const {
  std::string d = exited() ? "exit status " + std::to_string(exitCode())
                           : "killed by signal " + std::to_string(termSignal());
  return d + "\n--- stdout ---\n" + out + "\n--- stderr ---\n" + err;
}

Outcome runProgram(const Run& run) {
  // A program that stops reading must not kill the test with SIGPIPE.
  static const bool ignoringSigpipe = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignoringSigpipe;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  const bool feed = run.stdinFd < 0 && !run.closeStdin;
  const bool capture = run.stdoutFd < 0 && !run.closeStdout;
  if ((feed && ::pipe2(in, O_CLOEXEC) != 0) || (capture && ::pipe2(out, O_CLOEXEC) != 0) ||
      ::pipe2(err, O_CLOEXEC) != 0) {
    fail("pipe");
  }
  std::vector<std::string> argv = run.argv;
  std::vector<std::string> env = mergedEnvironment(run.env);
  std::vector<char*> argp = pointers(argv);
  std::vector<char*> envp = pointers(env);

  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Start from default signal handling, whatever the test runner set.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (run.closeStdin) ::close(0);
    else if (feed) ::dup2(in[0], 0);
    else ::dup2(run.stdinFd, 0);
    if (run.closeStdout) ::close(1);
    else if (capture) ::dup2(out[1], 1);
    else ::dup2(run.stdoutFd, 1);
    ::dup2(err[1], 2);
    ::execve(run.program.c_str(), argp.data(), envp.data());
    _exit(127);
  }
  if (feed) ::close(in[0]);
  if (capture) ::close(out[1]);
  ::close(err[1]);

  Outcome outcome;
  const std::string input = run.input.value_or("");
  std::size_t written = 0;
  int inFd = feed ? in[1] : -1;
  if (inFd >= 0 && input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = capture ? out[0] : -1;
  int errFd = err[0];
  char buf[65536];
  while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const ssize_t w = ::write(inFd, input.data() + written,
                                  std::min<std::size_t>(input.size() - written, 65536));
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == input.size()) {  // done, or the program stopped reading
          ::close(inFd);
          inFd = -1;
        }
      } else {
        int& fd = fds[i].fd == outFd ? outFd : errFd;
        std::string& sink = fds[i].fd == outFd ? outcome.out : outcome.err;
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r > 0) {
          sink.append(buf, static_cast<std::size_t>(r));
        } else if (r == 0 || errno != EINTR) {
          ::close(fd);
          fd = -1;
        }
      }
    }
  }
  while (::waitpid(pid, &outcome.status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  return outcome;
}

Run listlinks(std::string input) {
  Run run;
  run.program = LISTLINKS_PROGRAM;
  run.argv = {LISTLINKS_PROGRAM};
  run.input = std::move(input);
  return run;
}

}  // namespace listlinks::test
