#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/codec.h"

namespace listlinks::app {

// A growable run of bytes in memory of its own (mapped, so growing moves pages, never copies).
// Throws MemoryExhausted naming "the input text" when it cannot grow.
class InputBuffer {
 public:
  InputBuffer() = default;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;
  InputBuffer(InputBuffer&& other) noexcept;
  InputBuffer& operator=(InputBuffer&& other) noexcept;
  ~InputBuffer();

  // Makes room for at least `bytes` more after the used part.
  void reserveMore(std::size_t bytes);
  // The free room after the used part, which `commit` then counts as used.
  char* spare() noexcept { return data_ + size_; }
  std::size_t spareSize() const noexcept { return capacity_ - size_; }
  void commit(std::size_t bytes) noexcept { size_ += bytes; }
  // Makes at least the first `bytes` of the spare room resident ahead of the reads into it, a few
  // MiB at a time: faulting it in page by page as a read copies costs more. Best effort.
  void prefault(std::size_t bytes) noexcept;
  // Forgets the used part, keeping the room.
  void clear() noexcept { size_ = 0; }

  std::string_view bytes() const noexcept { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t resident_ = 0;  // made resident by `prefault` up to here
};

// All of standard input as UTF-8 text: the input bytes themselves when the codec passes them
// through, else their decoding.
class InputText {
 public:
  std::string_view text() const noexcept { return passedThrough_ ? raw_.bytes() : decoded_; }

 private:
  friend InputText readStandardInput(Codec& codec);
  bool passedThrough_ = false;
  InputBuffer raw_;
  std::string decoded_;
};

// Reads standard input to its end, a buffer at a time, checking or decoding the bytes as they
// arrive; closes it at the end or on failure. Throws StreamError (standard input, reading: an OS
// error or an invalid sequence), MemoryExhausted or Interrupted.
InputText readStandardInput(Codec& codec);

}  // namespace listlinks::app
