/*
 * Compares two ways of decoding the same bytes: all at once, and in pieces cut at positions that
 * the fuzz input itself chooses. The pieces pass in order through one codec, with the final one
 * marked as last, and the error, its offset and the decoded text are then held against the
 * one-shot result. A mismatch prints both answers and aborts, which a fuzzer records as a crash.
 */
#include "fuzz/codec_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace listlinks::fuzz {

void disagree(std::string_view what, std::string_view input, std::string_view expected,
              std::string_view got) {
  // Hex keeps arbitrary input bytes, NUL included, readable on a terminal.
  const std::string bytes = hexBytes(input);
  std::fprintf(stderr, "%.*s\n  input:    %s\n  expected: %.*s\n  got:      %.*s\n",
               static_cast<int>(what.size()), what.data(), bytes.c_str(),
               static_cast<int>(expected.size()), expected.data(), static_cast<int>(got.size()),
               got.data());
  std::abort();
}

std::string describe(const app::CodingResult& result) {
  switch (result.error) {
    case app::CodingError::none:
      return "ok";
    case app::CodingError::invalidSequence:
      return "invalid sequence at " + std::to_string(result.offset);
    case app::CodingError::unencodable:
      return "unencodable at " + std::to_string(result.offset);
  }
  return "?";
}

std::vector<std::size_t> cutsFrom(std::span<const std::uint8_t> data, std::size_t count) {
  std::vector<std::size_t> cuts;
  for (std::size_t k = 0; k < count && 2 * k + 1 < data.size(); ++k) {
    // Two bytes, low one first, reduced to 0..size inclusive. With 5 bytes of data starting 07 01,
    // the value is 263 and the cut 263 % 6 = 5, the very end. Duplicates are kept and give empty
    // pieces.
    const std::size_t value = data[2 * k] | (std::size_t{data[2 * k + 1]} << 8);
    cuts.push_back(value % (data.size() + 1));
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

Decoded decodeInPieces(app::Codec& codec, std::string_view bytes,
                       const std::vector<std::size_t>& cuts) {
  Decoded d;
  std::size_t start = 0;
  // One more round than there are cuts, so the final piece is decoded with `last` set even when it
  // is empty. Cuts must ascend and stay within `bytes`: `end - start` is unsigned, and substr
  // throws when `start` is past the end.
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const bool last = k == cuts.size();
    const std::size_t end = last ? bytes.size() : cuts[k];
    const app::CodingResult r = codec.decode(bytes.substr(start, end - start), last, d.text);
    if (!r.ok()) {
      // The codec counts from the start of the piece: offset 2 in a piece starting at 10 becomes
      // 12. Text from earlier pieces stays in `d`.
      d.result = {r.error, start + r.offset};
      return d;
    }
    start = end;
  }
  return d;
}

void checkStreamingMatches(std::string_view what, std::string_view bytes,
                           const std::vector<std::size_t>& cuts, const Decoded& whole,
                           const Decoded& streamed) {
  std::string at = std::string(what) + ", cut at";
  for (const std::size_t cut : cuts) at += " " + std::to_string(cut);
  // The text is compared on failure as well, so both ways must have produced the same output
  // before the error.
  if (streamed.result.error != whole.result.error || streamed.text != whole.text) {
    disagree(at + ": decoding in pieces differs from decoding at once", bytes,
             describe(whole.result) + ", text " + hexBytes(whole.text),
             describe(streamed.result) + ", text " + hexBytes(streamed.text));
  }
  if (whole.result.ok()) return;
  // A sequence begun before a cut and failing after it is reported at the start of the piece
  // that completes it, at most three bytes past its true start.
  const std::size_t trueStart = whole.result.offset;
  const std::size_t reported = streamed.result.offset;
  // With a true start of 4 and a cut at 6, a report of 6 is accepted. A report of 8 is not, even
  // with a cut there, as it lies 4 bytes on.
  const bool atPieceStart = std::find(cuts.begin(), cuts.end(), reported) != cuts.end() &&
                            reported > trueStart && reported - trueStart <= 3;
  if (reported != trueStart && !atPieceStart) {
    disagree(at + ": decoding in pieces fails elsewhere", bytes, describe(whole.result),
             describe(streamed.result));
  }
}

}  // namespace listlinks::fuzz
