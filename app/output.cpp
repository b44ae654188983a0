#include "app/output.h"

#include <unistd.h>

#include <cerrno>

#include "app/failure.h"
#include "app/signals.h"
#include "app/stream_codec.h"

namespace listlinks::app {

OutputBuffer::OutputBuffer(int fd, std::size_t capacity, WriteFunction write)
    : fd_(fd), capacity_(capacity), write_(write) {
  held_.reserve(capacity_);
}

void OutputBuffer::append(std::string_view bytes) {
  if (failure_ != 0) return;
  if (held_.size() + bytes.size() > capacity_) flush();
  if (bytes.size() >= capacity_) {
    writeOut(bytes, true);
  } else {
    held_.append(bytes);
  }
}

void OutputBuffer::flush(bool interruptible) {
  if (failure_ != 0 || held_.empty()) return;
  writeOut(held_, interruptible);
  held_.clear();
}

void OutputBuffer::writeOut(std::string_view bytes, bool interruptible) {
  while (!bytes.empty()) {
    if (interruptible && interruptPending()) {
      // Keep what is not yet written for the flush on the way out; `bytes` may lie in `held_`.
      std::string rest(bytes);
      held_.swap(rest);
      throw Interrupted{};
    }
    const ssize_t n = write_(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that takes nothing would be retried for ever: the device is full.
      failure_ = n == 0 ? ENOSPC : errno;
      std::string().swap(held_);
      throw StreamError{Stream::standardOutput, Operation::writing, Cause::system, failure_};
    }
  }
}

void StandardOutput::setUp() {
  if (buffer_) return;
  if (codec_ == nullptr) codec_ = &streamCodec(Stream::standardOutput, Operation::writing);
  lineBuffered_ = ::isatty(fd_) == 1;
  buffer_.emplace(fd_, kBlockSize, write_);
}

void StandardOutput::writeLine(std::string_view line) {
  throwIfInterrupted();
  setUp();
  if (codec_->passesBytesThrough()) {
    buffer_->append(line);
    buffer_->append("\n");
  } else {
    encoded_.clear();
    if (!codec_->encode(line, encoded_).ok() || !codec_->encode("\n", encoded_).ok()) {
      throw StreamError{Stream::standardOutput, Operation::writing, Cause::unencodable};
    }
    buffer_->append(encoded_);
  }
  if (lineBuffered_) buffer_->flush();
}

void StandardOutput::flush() {
  setUp();
  buffer_->flush();
}

void StandardOutput::flushQuietly() noexcept {
  try {
    setUp();
    buffer_->flush(false);
  } catch (...) {
    // Already failing or interrupted: what could not be written is lost.
  }
}

}  // namespace listlinks::app
