// listlinks-gendoc: writes a deterministic HTML document to standard output.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/doc_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: listlinks-gendoc SIZE [SEED] [--density BYTES] [--repeat SHARE] [--non-ascii SHARE]\n"
    "                        [--expect FILE]\n"
    "  SIZE        bytes of the document, with an optional K, M or G (binary) suffix\n"
    "  SEED        seed of the generator (default 1)\n"
    "  --density   one anchor per this many bytes on average, 0 for none (default 200)\n"
    "  --repeat    chance that an anchor reuses an earlier target (default 0.98)\n"
    "  --non-ascii share of non-ASCII characters in text and targets (default 0.05)\n"
    "  --expect    also write the exact expected output of listlinks to FILE\n";

// Exits with status 2, so a bad command line can be told from a failed write, for which main
// returns 1.
[[noreturn]] void usage() {
  std::fputs(kUsage, stderr);
  std::exit(2);
}

// strtod stops at the first character it can't use, so `*end` must be the terminating NUL: "0.5x"
// is refused. Empty text needs its own test, because there `end` already points at a NUL. A NaN
// fails both range comparisons and is refused too.
bool parseShare(const std::string& text, double& share) {
  char* end = nullptr;
  share = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && share >= 0.0 && share <= 1.0;
}

// Base 10 and no suffix: "4K" stops at the K and is refused, unlike SIZE, which goes through
// parseSize.
bool parseCount(const std::string& text, std::uint64_t& n) {
  char* end = nullptr;
  n = std::strtoull(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0';
}

bool writeAll(std::FILE* f, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  listlinks::bench::DocShape shape;
  std::string expectPath;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the option and moves `i`, captured by reference, onto it, so the
    // loop doesn't read the value again as a positional argument.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    bool ok = true;
    if (arg == "--density") {
      ok = parseCount(value(), shape.density);
    } else if (arg == "--repeat") {
      ok = parseShare(value(), shape.repeatShare);
    } else if (arg == "--non-ascii") {
      ok = parseShare(value(), shape.nonAsciiShare);
    } else if (arg == "--expect") {
      expectPath = value();
    } else if (positional == 0) {
      ok = listlinks::bench::parseSize(arg, shape.size);
      ++positional;
    } else if (positional == 1) {
      ok = parseCount(arg, shape.seed);
      ++positional;
    } else {
      ok = false;
    }
    if (!ok) usage();
  }
  if (positional == 0) usage();

  listlinks::bench::DocGenerator gen(shape);
  std::string chunk;
  // Small pieces gather in `chunk` until it holds at least 1 MiB, which keeps writes few and
  // memory bounded whatever SIZE is.
  while (gen.next(chunk)) {
    if (chunk.size() >= (1U << 20)) {
      if (!writeAll(stdout, chunk)) return 1;
      chunk.clear();
    }
  }
  // Writes what the loop left below the threshold. The flush makes an error on bytes still in the
  // stdio buffer show up in the exit status.
  if (!writeAll(stdout, chunk) || std::fflush(stdout) != 0) return 1;

  // Must follow the generating loop: the target list grows as pieces are made and is complete only
  // once next has returned false.
  if (!expectPath.empty()) {
    std::string expected;
    for (const std::string& t : gen.sortedTargets()) expected.append(t).push_back('\n');
    if (expected.empty()) expected = "No links found\n";
    std::FILE* f = std::fopen(expectPath.c_str(), "wb");
    // The order matters: a null `f` must not reach writeAll, and fclose flushes, so its result
    // decides whether the file is complete.
    if (f == nullptr || !writeAll(f, expected) || std::fclose(f) != 0) {
      std::perror(expectPath.c_str());
      return 1;
    }
  }
  return 0;
}
