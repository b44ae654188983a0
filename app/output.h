#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/codec.h"
#include "links/line_sink.h"

namespace listlinks::app {

// write(2), or a stand-in that tests make fail.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);

// Bytes on their way to standard output, held until `capacity` is reached or a flush. Throws
// StreamError (standard output, writing) at the first failed write, and from then on drops
// everything it is given, so a failure is reported once. Its destructor writes nothing.
// Throws Interrupted between writes once the interrupt signal has arrived.
class OutputBuffer {
 public:
  OutputBuffer(int fd, std::size_t capacity, WriteFunction write);

  // Holds `bytes`, writing out what is held first when they would not fit. A piece as large as
  // the buffer is written straight through.
  void append(std::string_view bytes);

  // Writes out everything held, whole: short writes are resumed, EINTR retried. When
  // `interruptible`, throws Interrupted once the interrupt signal has arrived, keeping what is
  // not yet written.
  void flush(bool interruptible = true);

  // The errno of the failed write, or 0.
  int failure() const noexcept { return failure_; }

 private:
  void writeOut(std::string_view bytes, bool interruptible);

  int fd_;
  std::size_t capacity_;
  WriteFunction write_;
  std::string held_;
  int failure_ = 0;
};

// The report's lines on standard output, encoded with the stream codec, one line feed after each,
// written at every line when standard output is a terminal and in 64 KiB blocks otherwise. Set up
// (codec chosen, terminal tested) at its first use.
class StandardOutput final : public links::LineSink {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Standard output with the stream codec.
  StandardOutput() = default;
  // `fd` through `write` with `codec`, for tests.
  StandardOutput(int fd, Codec& codec, WriteFunction write)
      : fd_(fd), codec_(&codec), write_(write) {}

  // Throws StreamError (a write or encoding failure, or no codec) or Interrupted.
  void writeLine(std::string_view line) override;

  // Writes out what is held. Throws StreamError.
  void flush();

  // As `flush`, failures ignored.
  void flushQuietly() noexcept;

 private:
  void setUp();

  int fd_ = 1;
  Codec* codec_ = nullptr;  // null until set up, when it is the stream codec
  WriteFunction write_ = ::write;
  bool lineBuffered_ = false;
  std::optional<OutputBuffer> buffer_;
  std::string encoded_;
};

}  // namespace listlinks::app
