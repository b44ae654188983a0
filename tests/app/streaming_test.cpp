/*
 * Checks that decoding in pieces gives what decoding in one call gives. For each case the one-call
 * result is the reference; the same bytes are then cut once at every position, into single bytes,
 * and at random positions, and each outcome is compared with it. Codecs keep unfinished sequences
 * between calls, so every run gets a new one. The cases cover the built-in codecs and two that the
 * system facility opens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/builtin_codecs.h"
#include "app/codec.h"
#include "tests/app/codec_test_support.h"

namespace listlinks::app {
namespace {

// The character set must be one the system knows, because the test dereferences the result
// directly.
std::unique_ptr<Codec> openSystem(const char* charset) {
  return systemConversionFacility()->open(charset);
}

struct StreamCase {
  const char* name;
  // A maker and not a codec, since each run must start without bytes held over from the one
  // before.
  std::function<std::unique_ptr<Codec>()> make;
  const char* input;  // hexadecimal pairs
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Pieces must give what one call gives: the same text and failure; a failure inside bytes held
// from an earlier piece can only be reported at the start of the piece that revealed it.
void expectSameAsWhole(const Decoded& got, const Decoded& want, const std::string& how) {
  EXPECT_EQ(got.error, want.error) << how;
  EXPECT_EQ(toHex(got.text), toHex(want.text)) << how;
  // Nothing is left to compare when no failure was reported or both are at the same place; a
  // difference in the error itself has been reported above.
  if (got.error == CodingError::none || got.offset == want.offset) return;
  // Example: 61 E2 82 28 62 is bad from E2, at 1. Cut at 3, the bytes E2 82 are held and 28
  // reveals the failure, so 3 is accepted: it is the start of that piece, and 1 lies before it.
  EXPECT_TRUE(got.offset == got.pieceStart && want.offset < got.pieceStart)
      << how << ": failure at " << got.offset << ", expected " << want.offset;
}

class StreamingDecodeTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamingDecodeTest, AnySplitGivesTheResultOfOneCall) {
  const StreamCase& c = GetParam();
  const std::string bytes = hex(c.input);
  const Decoded want = decodeWhole(*c.make(), bytes);

  // Both ends are included: a cut at 0 makes the first piece empty, and one at bytes.size() leaves
  // nothing for the rest.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    // With an empty last piece the codec learns that the input is over only when no bytes are
    // left, so an unfinished sequence has to be held until then and still be reported.
    for (const bool emptyLast : {false, true}) {
      expectSameAsWhole(decodeInPieces(*c.make(), bytes, {cut}, emptyLast), want,
                        "cut at " + std::to_string(cut) + (emptyLast ? ", empty last" : ""));
    }
  }
  std::vector<std::size_t> everyByte;
  // Cuts run from 1 to size - 1, as the last byte is the rest that decodeInPieces adds: four bytes
  // give the cuts 1, 2, 3 and four pieces. A single byte gives no cuts.
  for (std::size_t at = 1; at < bytes.size(); ++at) everyByte.push_back(at);
  expectSameAsWhole(decodeInPieces(*c.make(), bytes, everyByte), want, "one byte at a time");
  expectSameAsWhole(decodeInPieces(*c.make(), bytes, everyByte, true), want,
                    "one byte at a time, empty last");

  // The fixed seed gives the same cuts on every run, so the round named in a failure can be
  // repeated.
  std::mt19937 rng(42);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at <= bytes.size(); ++at) {
      // Takes each position with a chance of about one in three. Walking upwards keeps the cuts
      // ascending, as decodeInPieces requires.
      if (rng() % 3 == 0) cuts.push_back(at);
    }
    expectSameAsWhole(decodeInPieces(*c.make(), bytes, cuts), want,
                      "random cuts, round " + std::to_string(round));
  }
}

// Each of these makes a new codec per call. They are declared before the table because its entries
// copy them into their make member.
const auto kUtf8 = [] { return makeUtf8Codec(); };
const auto kUtf16 = [] { return makeUtf16Codec(ByteOrder::unmarked); };
const auto kUtf16Be = [] { return makeUtf16Codec(ByteOrder::bigEndian); };
const auto kUtf16Le = [] { return makeUtf16Codec(ByteOrder::littleEndian); };
const auto kUtf32 = [] { return makeUtf32Codec(ByteOrder::unmarked); };
const auto kUtf32Be = [] { return makeUtf32Codec(ByteOrder::bigEndian); };
const auto kUtf32Le = [] { return makeUtf32Codec(ByteOrder::littleEndian); };
const auto kAscii = [] { return makeAsciiCodec(); };
const auto kLatin1 = [] { return openSystem("ISO-8859-1"); };
const auto kEucJp = [] { return openSystem("EUC-JP"); };

// The table gives no expected output, because the test is about agreement with the one-call
// result. The inputs mix characters of different lengths, byte order marks, bad sequences and cut
// ends, so that some cuts fall inside each of them: Utf16CutPair, for one, ends after the first
// byte of a low surrogate.
const StreamCase kStreamCases[] = {
    {"Utf8EveryLength", kUtf8, "61 C3 A9 E2 82 AC F0 9F 98 80 62 EF BB BF"},
    {"Utf8MarkFirst", kUtf8, "EF BB BF 61"},
    {"Utf8LeadThenAscii", kUtf8, "61 E2 82 28 62"},
    {"Utf8BadSecondByte", kUtf8, "61 E0 80 80"},
    {"Utf8Surrogate", kUtf8, "61 ED A0 80"},
    {"Utf8BeyondLast", kUtf8, "F4 90 80 80"},
    {"Utf8StrayContinuation", kUtf8, "C3 A9 80"},
    {"Utf8CutAtEnd", kUtf8, "61 F0 9F 98"},
    {"Utf8LoneLead", kUtf8, "61 FF"},
    {"Utf16LittleMarkAndPair", kUtf16, "FF FE 61 00 3D D8 00 DE 62 00"},
    {"Utf16BigMarkAndPair", kUtf16, "FE FF 00 61 D8 3D DE 00"},
    {"Utf16NoMark", kUtf16, "00 61 D8 3D DE 00 00 62"},
    {"Utf16UnpairedHigh", kUtf16, "00 61 D8 3D 00 62"},
    {"Utf16UnpairedLow", kUtf16, "00 61 DC 00"},
    {"Utf16CutPair", kUtf16, "00 61 D8 3D DE"},
    {"Utf16CutMark", kUtf16, "FE"},
    {"Utf16CutAfterMark", kUtf16, "FF FE 61"},
    {"Utf16BeMarkIsText", kUtf16Be, "FE FF D8 3D DE 00"},
    {"Utf16BeUnpaired", kUtf16Be, "D8 3D D8 3D DE 00"},
    {"Utf16LePairAndMark", kUtf16Le, "FF FE 3D D8 00 DE 61 00"},
    {"Utf16LeCutUnit", kUtf16Le, "61 00 62"},
    {"Utf32BigMark", kUtf32, "00 00 FE FF 00 01 F6 00 00 00 00 61"},
    {"Utf32LittleMark", kUtf32, "FF FE 00 00 61 00 00 00 00 F6 01 00"},
    {"Utf32BeyondLast", kUtf32, "00 00 00 61 00 11 00 00"},
    {"Utf32CutUnit", kUtf32, "00 00 00 61 00 00"},
    {"Utf32BeSurrogate", kUtf32Be, "00 00 00 61 00 00 DB FF"},
    {"Utf32LeText", kUtf32Le, "FF FE 00 00 61 00 00 00"},
    {"AsciiText", kAscii, "3C 61 20 68 72 65 66 3D 22"},
    {"AsciiHighByte", kAscii, "61 62 80 63"},
    {"Latin1Text", kLatin1, "61 E9 FF 62"},
    {"EucJpTwoAndThreeBytes", kEucJp, "61 C6 FC CB DC 8F B0 A1 8E B1 62"},
    {"EucJpBadSecondByte", kEucJp, "61 C6 FC A1 41"},
    {"EucJpCutAtEnd", kEucJp, "61 C6 FC 8F B0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StreamingDecodeTest, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace listlinks::app
