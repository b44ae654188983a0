#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listlinks::bench {

// The shape of a generated document. Every anchor in it is well formed, so the scan never stops
// early; the decoys are near misses that must not be taken as anchors.
struct DocShape {
  std::uint64_t size = 0;  // bytes, exactly
  std::uint64_t seed = 1;
  std::uint64_t density = 200;  // one anchor per this many bytes on average; 0: no anchors
  double repeatShare = 0.98;    // chance that an anchor reuses an earlier target
  double nonAsciiShare = 0.05;  // share of characters outside ASCII, in text and targets
};

// Writes a document of exactly `shape.size` bytes of valid UTF-8 through `emit`, in pieces.
// Returns the distinct targets it wrote, sorted by byte (code-point) order.
class DocGenerator {
 public:
  explicit DocGenerator(const DocShape& shape);

  // Appends the next piece of the document to `out`; returns false once the document is complete.
  bool next(std::string& out);

  // The distinct targets written so far, in ascending order.
  std::vector<std::string> sortedTargets() const;

 private:
  std::uint64_t random();
  std::uint64_t below(std::uint64_t n) { return random() % n; }
  bool chance(double p);
  void appendWord(std::string& out);
  void appendFiller(std::string& out, std::uint64_t bytes);
  void appendDecoy(std::string& out);
  void appendAnchor(std::string& out);
  std::string newTarget();
  void steer(std::string_view piece);

  DocShape shape_;
  std::uint64_t state_;
  std::uint64_t written_ = 0;
  bool started_ = false;
  double letterShare_;  // chance that a letter of a word is non-ASCII
  std::uint64_t characters_ = 0;
  std::uint64_t nonAscii_ = 0;
  std::vector<std::string> targets_;  // distinct, in order of first use
};

// Generates the whole document into memory.
std::string generateDoc(const DocShape& shape, std::vector<std::string>* sortedTargets = nullptr);

// Parses "123", "4K", "100M", "1G" (binary multiples); returns false when malformed.
bool parseSize(const std::string& text, std::uint64_t& size);

}  // namespace listlinks::bench
