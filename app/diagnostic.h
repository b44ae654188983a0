#pragma once

#include <string>
#include <string_view>

#include "app/codec.h"
#include "app/failure.h"

namespace listlinks::app {

// The name diagnostics begin with: argv[0] after its last "/", all of it when it has none, empty
// when there are no arguments. Points into argv.
std::string_view invocationName(int argc, const char* const* argv) noexcept;

// What went wrong, in words (UTF-8, no line feed), e.g.
// "error reading standard input: Is a directory (EISDIR)".
std::string describe(const StreamError& error);

// The line for an allocation that failed, e.g. "memory exhausted (allocating 4096 bytes for the
// input text)". Formatted without allocating.
struct MemoryDescription {
  char text[160];
};
MemoryDescription describe(const MemoryExhausted& error) noexcept;

// The bytes of one diagnostic line: `name` byte for byte, then ": ", `description` and a line
// feed encoded with `codec` (characters it cannot encode left out); plain bytes without a codec.
std::string diagnosticLine(std::string_view name, std::string_view description, Codec* codec);

// Writes `bytes` to standard error at once; a failure is lost.
void writeStandardError(std::string_view bytes) noexcept;

}  // namespace listlinks::app
