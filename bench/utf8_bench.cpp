// Micro-benchmarks of the UTF-8 validator on generated text; each reports bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/codec.h"
#include "bench/doc_generator.h"

namespace {

constexpr std::uint64_t kTextSize = 8 << 20;

// The texts measured, by the benchmark's argument.
enum Mix : std::int64_t {
  kAscii = 0,  // no byte above 7F: the fast path throughout
  kMixed = 1,  // 5% of the characters outside ASCII, as in the typical document
};

const std::string& text(std::int64_t mix) {
  static const std::string ascii =
      listlinks::bench::generateDoc({.size = kTextSize, .nonAsciiShare = 0.0});
  static const std::string mixed =
      listlinks::bench::generateDoc({.size = kTextSize, .nonAsciiShare = 0.05});
  return mix == kAscii ? ascii : mixed;
}

void BM_ValidateUtf8(benchmark::State& state) {
  const std::string_view bytes = text(state.range(0));
  for (auto _ : state) {
    const listlinks::app::CodingResult r = listlinks::app::validateUtf8(bytes);
    benchmark::DoNotOptimize(r);
    if (!r.ok()) state.SkipWithError("the generated text is not valid UTF-8");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ValidateUtf8)->ArgName("mix")->Arg(kAscii)->Arg(kMixed);

// Pieces of 1 MiB, as the input arrives in reads: the cost of starting over at each piece.
void BM_ValidateUtf8Pieces(benchmark::State& state) {
  const std::string_view bytes = text(state.range(0));
  constexpr std::size_t kPiece = 1 << 20;
  for (auto _ : state) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::string_view piece = bytes.substr(at, kPiece);
      if (at + piece.size() < bytes.size())
        piece = piece.substr(0, listlinks::app::utf8CompleteLength(piece));
      const listlinks::app::CodingResult r = listlinks::app::validateUtf8(piece);
      benchmark::DoNotOptimize(r);
      at += piece.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ValidateUtf8Pieces)->ArgName("mix")->Arg(kAscii)->Arg(kMixed);

}  // namespace

BENCHMARK_MAIN();
