// Micro-benchmarks of the link logic on generated documents; each reports bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>

#include "bench/doc_generator.h"
#include "links/extract.h"
#include "links/line_sink.h"
#include "links/report.h"
#include "links/split.h"

namespace {

constexpr std::string_view kOpening = "<a href=\"";
constexpr std::uint64_t kDocSize = 8 << 20;

// The documents measured, by the benchmark's argument.
enum Shape : std::int64_t {
  kNoAnchors = 0,    // the scan finds no opening: the search alone
  kTypical = 1,      // one anchor per ~200 bytes, mostly repeats
  kAllDistinct = 2,  // as many anchors, no repeats: the set and the sort at their busiest
};

// One document per shape, built once: generating it is not what is measured.
const std::string& document(std::int64_t shape) {
  static const std::string none = listlinks::bench::generateDoc({.size = kDocSize, .density = 0});
  static const std::string typical = listlinks::bench::generateDoc({.size = kDocSize});
  static const std::string distinct =
      listlinks::bench::generateDoc({.size = kDocSize, .repeatShare = 0.0});
  return shape == kNoAnchors ? none : shape == kTypical ? typical : distinct;
}

class NullSink final : public listlinks::links::LineSink {
 public:
  void writeLine(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

// Every occurrence of the opening, one split after another, as the scanner searches.
void BM_SplitAtFirstOpening(benchmark::State& state) {
  const std::string_view text = document(state.range(0));
  for (auto _ : state) {
    std::string_view rest = text;
    std::size_t found = 0;
    for (;;) {
      rest = listlinks::links::splitAtFirst(kOpening, rest).rest;
      if (rest.empty()) break;
      ++found;
      rest.remove_prefix(1);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SplitAtFirstOpening)->ArgName("shape")->Arg(kNoAnchors)->Arg(kTypical);

// The same walk with the standard library's search, for reference.
void BM_StringViewFindOpening(benchmark::State& state) {
  const std::string_view text = document(state.range(0));
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t at = text.find(kOpening); at != std::string_view::npos;
         at = text.find(kOpening, at + 1)) {
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StringViewFindOpening)->ArgName("shape")->Arg(kNoAnchors)->Arg(kTypical);

// A byte that never occurs: the ceiling of any search.
void BM_MemchrAbsentByte(benchmark::State& state) {
  const std::string_view text = document(kTypical);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memchr(text.data(), '\x01', text.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemchrAbsentByte);

void BM_ExtractLinks(benchmark::State& state) {
  const std::string_view text = document(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(listlinks::links::extractLinks(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExtractLinks)->ArgName("shape")->Arg(kNoAnchors)->Arg(kTypical);

void BM_ReportLinks(benchmark::State& state) {
  const std::string_view text = document(state.range(0));
  NullSink sink;
  for (auto _ : state) {
    listlinks::links::reportLinks(text, sink);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReportLinks)->ArgName("shape")->Arg(kNoAnchors)->Arg(kTypical)->Arg(kAllDistinct);

}  // namespace

BENCHMARK_MAIN();
