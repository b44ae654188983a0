#pragma once

#include <cstddef>
#include <new>

namespace listlinks::app {

enum class Stream { standardInput, standardOutput };
enum class Operation { reading, writing };

enum class Cause {
  system,           // an operating-system error: see `errnum`
  invalidSequence,  // the input does not decode in the locale's character set
  unencodable,      // a character of the output has no encoding in the locale's character set
  noCodec,          // the locale's character set has no codec at all
};

// The one failure of a stream that ends the run; caught only by the process entry.
struct StreamError {
  Stream stream;
  Operation operation;
  Cause cause;
  int errnum = 0;  // with Cause::system
};

// An allocation that could not be met. Holds no allocated memory itself, so it can always be
// thrown.
class MemoryExhausted : public std::bad_alloc {
 public:
  explicit MemoryExhausted(std::size_t bytes, const char* purpose = nullptr) noexcept
      : bytes_(bytes), purpose_(purpose) {}
  const char* what() const noexcept override { return "memory exhausted"; }
  std::size_t bytes() const noexcept { return bytes_; }
  // What the memory was for ("the input text"), or null when not known.
  const char* purpose() const noexcept { return purpose_; }

 private:
  std::size_t bytes_;
  const char* purpose_;
};

// Thrown at a safe point after the interrupt signal has arrived; the process entry then dies of it.
struct Interrupted {};

}  // namespace listlinks::app
