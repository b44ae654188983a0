#include "app/input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

#include "app/failure.h"
#include "app/signals.h"

namespace listlinks::app {

namespace {

constexpr std::size_t kReadSize = 64 * 1024;
// A regular file is read a piece at a time, so that each piece is checked while it is still in
// the cache the copy left it in.
constexpr std::size_t kFilePiece = 1024 * 1024;
constexpr std::size_t kPrefaultStep = 8 * 1024 * 1024;
// Larger pipes were slower: the bytes no longer stay in the cache between the two ends.
constexpr int kPipeSize = 1024 * 1024;
constexpr const char* kPurpose = "the input text";

[[noreturn]] void throwReadError(int errnum) {
  throw StreamError{Stream::standardInput, Operation::reading, Cause::system, errnum};
}

[[noreturn]] void throwInvalidSequence() {
  throw StreamError{Stream::standardInput, Operation::reading, Cause::invalidSequence};
}

// Closes standard input however reading ends.
struct CloseOnExit {
  ~CloseOnExit() { ::close(STDIN_FILENO); }
};

// Waits until standard input can be read. The interrupt is blocked but for the wait itself, so
// one that comes just before the wait still ends it instead of going unseen until input comes.
void waitForInput() {
  sigset_t interrupt, previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_BLOCK, &interrupt, &previous);
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  while (!interruptPending() && ::ppoll(&input, 1, nullptr, &previous) < 0 && errno == EINTR) {
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Reads once into `buffer`'s spare room, at most `limit` bytes: the byte count, 0 at the end.
// EINTR is a safe point. A regular file never makes a read wait, so it is read without a wait.
std::size_t readSome(InputBuffer& buffer, bool mayWait, std::size_t limit) {
  for (;;) {
    if (mayWait) waitForInput();
    throwIfInterrupted();
    const std::size_t room = buffer.spareSize() < limit ? buffer.spareSize() : limit;
    const ssize_t n = ::read(STDIN_FILENO, buffer.spare(), room);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throwReadError(errno);
  }
}

struct InputKind {
  bool regularFile;
  std::size_t expectedSize;  // a regular file's remaining size, so it fits at the first try
};

InputKind inputKind() {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return {false, 0};
  const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  return {true, at >= 0 && at < st.st_size ? static_cast<std::size_t>(st.st_size - at) : 0};
}

}  // namespace

InputBuffer::InputBuffer(InputBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      resident_(std::exchange(other.resident_, 0)) {}

InputBuffer& InputBuffer::operator=(InputBuffer&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(resident_, other.resident_);
  return *this;
}

InputBuffer::~InputBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

void InputBuffer::reserveMore(std::size_t bytes) {
  if (capacity_ - size_ >= bytes) return;
  std::size_t wanted = size_ + bytes;
  if (wanted < capacity_ * 2) wanted = capacity_ * 2;
  void* p = data_ == nullptr ? ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : ::mremap(data_, capacity_, wanted, MREMAP_MAYMOVE);
  // No huge pages: asked for, they made reading slower and far less steady here, the kernel
  // compacting memory to find them.
  if (p == MAP_FAILED) throw MemoryExhausted(wanted, kPurpose);
  data_ = static_cast<char*>(p);
  capacity_ = wanted;
}

void InputBuffer::prefault(std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  const std::size_t wanted = std::min(capacity_, size_ + bytes);
  if (resident_ >= wanted) return;
  static const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t from = resident_ / pageSize * pageSize;
  const std::size_t to = std::min(capacity_, std::max(wanted, from + kPrefaultStep));
  // A refusal (an older kernel, no memory now) leaves the faults to the read, as without it.
  ::madvise(data_ + from, to - from, MADV_POPULATE_WRITE);
  resident_ = to;
#else
  (void)bytes;
#endif
}

InputText readStandardInput(Codec& codec) {
  CloseOnExit closeOnExit;
  InputText input;
  // Fewer, larger reads from a pipe; a refusal costs nothing.
  const int pipeSize = ::fcntl(STDIN_FILENO, F_GETPIPE_SZ);
  if (pipeSize > 0 && pipeSize < kPipeSize) ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, kPipeSize);
  const InputKind kind = inputKind();
  const bool mayWait = !kind.regularFile;
  if (codec.passesBytesThrough()) {
    // The bytes are the text: check them where they land, up to the last whole character.
    input.passedThrough_ = true;
    InputBuffer& raw = input.raw_;
    // One byte more than a regular file holds, so its end is seen without growing.
    const std::size_t fileSize = kind.expectedSize;
    raw.reserveMore(fileSize + 1 > kReadSize ? fileSize + 1 : kReadSize);
    const std::size_t piece = kind.regularFile ? kFilePiece : SIZE_MAX;
    std::size_t checked = 0;
    for (;;) {
      if (raw.spareSize() == 0) raw.reserveMore(kReadSize);
      raw.prefault(kind.regularFile ? kFilePiece : kPipeSize);
      const std::size_t n = readSome(raw, mayWait, piece);
      raw.commit(n);
      const std::string_view pending = raw.bytes().substr(checked);
      const std::size_t complete = n == 0 ? pending.size() : utf8CompleteLength(pending);
      if (!validateUtf8(pending.substr(0, complete)).ok()) throwInvalidSequence();
      checked += complete;
      if (n == 0) break;
    }
  } else {
    InputBuffer& raw = input.raw_;
    raw.reserveMore(kReadSize);
    try {
      // Room for a regular file's text at the first try spares copying it as it grows; memory
      // never written costs nothing, and a refusal only means growing as usual.
      try {
        input.decoded_.reserve(2 * kind.expectedSize);
      } catch (const std::bad_alloc&) {
      }
      for (;;) {
        const std::size_t n = readSome(raw, mayWait, SIZE_MAX);
        raw.commit(n);
        if (!codec.decode(raw.bytes(), n == 0, input.decoded_).ok()) throwInvalidSequence();
        if (n == 0) break;
        raw.clear();
      }
    } catch (const MemoryExhausted& e) {
      throw MemoryExhausted(e.bytes(), e.purpose() != nullptr ? e.purpose() : kPurpose);
    }
  }
  return input;
}

}  // namespace listlinks::app
