#include "app/program.h"

#include <cerrno>
#include <clocale>
#include <string_view>

#include "app/diagnostic.h"
#include "app/failure.h"
#include "app/input.h"
#include "app/output.h"
#include "app/signals.h"
#include "app/stream_codec.h"
#include "links/report.h"

namespace listlinks::app {

namespace {

StandardOutput& standardOutput() {
  static StandardOutput out;
  return out;
}

[[noreturn]] void endByInterrupt() {
  standardOutput().flushQuietly();
  dieOfInterrupt();
}

int fail(std::string_view name, const StreamError& error) {
  standardOutput().flushQuietly();
  if (interruptPending()) endByInterrupt();
  // A reader that has gone away is a normal end.
  if (error.stream == Stream::standardOutput && error.cause == Cause::system &&
      error.errnum == EPIPE) {
    return 0;
  }
  writeStandardError(diagnosticLine(name, describe(error), chosenStreamCodec()));
  standardOutput().flushQuietly();
  return 1;
}

// Without the final flush: what is held may be what could not be allocated around.
int failForMemory(std::string_view name, const MemoryExhausted& error) noexcept {
  const MemoryDescription d = describe(error);
  try {
    writeStandardError(diagnosticLine(name, d.text, chosenStreamCodec()));
  } catch (const std::bad_alloc&) {
    writeStandardError(name);
    writeStandardError(": ");
    writeStandardError(d.text);
    writeStandardError("\n");
  }
  return 1;
}

// The status of a run that has ended. An interrupt from now on is too late to change it; one that
// came before still ends the process by the signal.
int finish(int status) {
  holdOffInterrupt();
  if (interruptPending()) endByInterrupt();
  return status;
}

}  // namespace

void main() {
  const InputText input = readStandardInput(streamCodec(Stream::standardInput, Operation::reading));
  throwIfInterrupted();
  try {
    links::reportLinks(input.text(), standardOutput());
  } catch (const MemoryExhausted& error) {
    if (error.purpose() != nullptr) throw;
    throw MemoryExhausted(error.bytes(), "the links");
  }
}

int runProcess(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  installSignalHandlers();
  const std::string_view name = invocationName(argc, argv);
  try {
    try {
      main();
      standardOutput().flush();
      return finish(0);
    } catch (const StreamError& error) {
      return finish(fail(name, error));
    }
  } catch (const Interrupted&) {
    endByInterrupt();
  } catch (const MemoryExhausted& error) {
    return failForMemory(name, error);
  } catch (const std::bad_alloc&) {
    return failForMemory(name, MemoryExhausted(0));
  }
}

}  // namespace listlinks::app
