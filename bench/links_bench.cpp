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

using listlinks::bench::DocShape;

constexpr std::string_view kOpening = "<a href=\"";
constexpr std::uint64_t kDocSize = 8 << 20;

// One document per shape, built once: generating it is not what is measured.
const std::string& document(std::uint64_t density) {
  static const std::string withAnchors = listlinks::bench::generateDoc(DocShape{.size = kDocSize});
  static const std::string withoutAnchors =
      listlinks::bench::generateDoc(DocShape{.size = kDocSize, .density = 0});
  return density == 0 ? withoutAnchors : withAnchors;
}

class NullSink final : public listlinks::links::LineSink {
 public:
  void writeLine(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

// Every occurrence of the opening, one split after another, as the scanner searches.
void BM_SplitAtFirstOpening(benchmark::State& state) {
  const std::string_view text = document(static_cast<std::uint64_t>(state.range(0)));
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
BENCHMARK(BM_SplitAtFirstOpening)->Arg(200)->Arg(0);

// The same walk with the standard library's search, for reference.
void BM_StringViewFindOpening(benchmark::State& state) {
  const std::string_view text = document(static_cast<std::uint64_t>(state.range(0)));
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
BENCHMARK(BM_StringViewFindOpening)->Arg(200)->Arg(0);

// A byte that never occurs: the ceiling of any search.
void BM_MemchrAbsentByte(benchmark::State& state) {
  const std::string_view text = document(200);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memchr(text.data(), '\x01', text.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemchrAbsentByte);

void BM_ExtractLinks(benchmark::State& state) {
  const std::string_view text = document(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(listlinks::links::extractLinks(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExtractLinks)->Arg(200)->Arg(0);

void BM_ReportLinks(benchmark::State& state) {
  const std::string_view text = document(static_cast<std::uint64_t>(state.range(0)));
  NullSink sink;
  for (auto _ : state) {
    listlinks::links::reportLinks(text, sink);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReportLinks)->Arg(200)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
