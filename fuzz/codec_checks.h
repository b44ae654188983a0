#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/codec.h"
#include "tests/reference/documents.h"

// Checks shared by the codec fuzz targets.
namespace listlinks::fuzz {

// Reports a disagreement with the input, what was expected and what came, then aborts.
[[noreturn]] void disagree(std::string_view what, std::string_view input, std::string_view expected,
                           std::string_view got);

using reference::hexBytes;

// A result as text: "ok", or the error and its offset.
std::string describe(const app::CodingResult& result);

// Up to `count` cut positions in 0..size, ascending, taken from the first bytes of the input
// (two bytes each), so the fuzzer steers where a stream is cut.
std::vector<std::size_t> cutsFrom(std::span<const std::uint8_t> data, std::size_t count);

// What decoding gave: the failure and the text appended before it.
struct Decoded {
  app::CodingResult result;
  std::string text;
};

// Decodes `bytes` in pieces ending at `cuts` (ascending), the rest as the last piece, and maps
// the failure back to an offset in `bytes` the way the one-shot decode counts it: a failure
// reported at 0 of a piece may lie in bytes held from before it.
Decoded decodeInPieces(app::Codec& codec, std::string_view bytes,
                       const std::vector<std::size_t>& cuts);

// Aborts unless `streamed` (from decodeInPieces) equals `whole` (one call with `last`).
void checkStreamingMatches(std::string_view what, std::string_view bytes,
                           const std::vector<std::size_t>& cuts, const Decoded& whole,
                           const Decoded& streamed);

}  // namespace listlinks::fuzz
