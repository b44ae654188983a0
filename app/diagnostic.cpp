/*
 * Turns a failure into one line on standard error. A describe overload puts the failure into
 * words, diagnosticLine joins them to the program's name and encodes them, and writeStandardError
 * sends the bytes. Wording exhausted memory uses a fixed array instead of a string, so that step
 * needs no heap.
 */
#include "app/diagnostic.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace listlinks::app {

namespace {

const char* streamName(Stream stream) {
  return stream == Stream::standardInput ? "standard input" : "standard output";
}

const char* operationName(Operation operation) {
  return operation == Operation::reading ? "reading" : "writing";
}

// The length of the UTF-8 character that `text` begins with.
std::size_t characterLength(std::string_view text) {
  const auto b = static_cast<unsigned char>(text.front());
  const std::size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // A character cut off by the end counts only the bytes present, so the caller never removes more
  // than there is. `text` must not be empty.
  return n < text.size() ? n : text.size();
}

// Encodes `text`, leaving out the characters `codec` cannot encode.
void encodeWhatCan(Codec& codec, std::string_view text, std::string& out) {
  while (!text.empty()) {
    std::string piece;
    const CodingResult r = codec.encode(text, piece);
    if (r.ok()) {
      out += piece;
      return;
    }
    // Output of a failed call is dropped and the part before the failure encoded again by itself,
    // because a stateful codec may return to its initial shift state only when a call succeeds.
    // With ASCII, "aéb" fails at 1: "a" is encoded again, the two bytes of "é" are skipped, and
    // the next round adds "b".
    piece.clear();
    if (r.offset > 0 && codec.encode(text.substr(0, r.offset), piece).ok()) out += piece;
    text.remove_prefix(r.offset);
    if (!text.empty()) text.remove_prefix(characterLength(text));
  }
}

}  // namespace

std::string_view invocationName(int argc, const char* const* argv) noexcept {
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return {};
  const std::string_view path = argv[0];
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string describe(const StreamError& error) {
  if (error.cause == Cause::noCodec) {
    // Fixed, plain ASCII: with no codec the first stream's error cannot itself be reported, so
    // this says that much and where to look.
    return "an error occurred while another was being reported: the locale's character set is "
           "not supported; check the locale configuration (LC_ALL, LC_CTYPE, LANG)";
  }
  std::string d = std::string("error ") + operationName(error.operation) + " " +
                  streamName(error.stream) + ": ";
  switch (error.cause) {
    case Cause::system: {
      d += std::strerror(error.errnum);
      // For a number without a symbolic name strerrorname_np returns null, and the message ends
      // after the strerror text.
      if (const char* name = strerrorname_np(error.errnum)) d += std::string(" (") + name + ")";
      break;
    }
    case Cause::invalidSequence:
      d += "invalid byte sequence for the locale's character set";
      break;
    case Cause::unencodable:
      d += "character not representable in the locale's character set";
      break;
    case Cause::noCodec:
      break;
  }
  return d;
}

MemoryDescription describe(const MemoryExhausted& error) noexcept {
  MemoryDescription d;
  // With a purpose the byte count is printed even if it is 0; without one, 0 means there is no
  // size to tell. snprintf cuts a text too long for the array and still terminates it.
  if (error.purpose() != nullptr) {
    std::snprintf(d.text, sizeof d.text, "memory exhausted (allocating %zu bytes for %s)",
                  error.bytes(), error.purpose());
  } else if (error.bytes() != 0) {
    std::snprintf(d.text, sizeof d.text, "memory exhausted (allocating %zu bytes)", error.bytes());
  } else {
    std::snprintf(d.text, sizeof d.text, "memory exhausted");
  }
  return d;
}

std::string diagnosticLine(std::string_view name, std::string_view description, Codec* codec) {
  std::string line(name);
  // Only this part goes through the codec: encode expects well-formed UTF-8, which the bytes of a
  // program name need not be.
  const std::string rest = std::string(": ") + std::string(description) + "\n";
  if (codec == nullptr) {
    line += rest;
  } else {
    encodeWhatCan(*codec, rest, line);
  }
  return line;
}

void writeStandardError(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace listlinks::app
