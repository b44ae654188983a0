#include "app/signals.h"

#include <signal.h>
#include <unistd.h>

#include "app/failure.h"

namespace listlinks::app {

namespace {

volatile sig_atomic_t interrupted = 0;

void ignoreSignal(int) {}

void noteInterrupt(int) { interrupted = 1; }

// SIGSTOP cannot be caught, so this returns only once the process is continued.
void stopProcess(int) { ::kill(::getpid(), SIGSTOP); }

void install(int signal, void (*handler)(int), int flags) noexcept {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

// A signal that the parent set to be ignored (a background job of a script, nohup) stays ignored:
// an interrupt meant for the foreground must not end this process.
void installUnlessIgnored(int signal, void (*handler)(int), int flags) noexcept {
  struct sigaction current = {};
  if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  install(signal, handler, flags);
}

}  // namespace

void installSignalHandlers() noexcept {
  install(SIGPIPE, ignoreSignal, SA_RESTART);
  // A read in progress goes on after the stop.
  installUnlessIgnored(SIGTSTP, stopProcess, SA_RESTART);
  // No SA_RESTART: a wait for input must end when the interrupt arrives. One-shot, so a second
  // interrupt kills at once.
  installUnlessIgnored(SIGINT, noteInterrupt, SA_RESETHAND);
}

bool interruptPending() noexcept { return interrupted != 0; }

void throwIfInterrupted() {
  if (interrupted) throw Interrupted{};
}

void holdOffInterrupt() noexcept {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void dieOfInterrupt() noexcept {
  install(SIGINT, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::kill(::getpid(), SIGINT);
  ::_exit(255);
}

}  // namespace listlinks::app
