/*
 * Checks that the UTF-8 validators agree on whether text is well-formed and on the byte offset
 * where the first bad sequence starts. A table with offsets written by hand tests all the
 * validators, the scalar one included, and then the UTF-8 codec. The agreement tests go on to
 * treat validateUtf8Scalar as the reference and compare the faster ones with it on random text and
 * on faults placed at successive positions. A smaller table covers utf8CompleteLength, which finds
 * where text must be split so that no character is cut.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/builtin_codecs.h"
#include "app/codec.h"
#include "app/utf8_sequence.h"
#include "tests/app/codec_test_support.h"

namespace listlinks::app {
namespace {

// Zero can't stand for success here, because it is a real offset for input that fails at its first
// byte.
constexpr std::size_t kValid = static_cast<std::size_t>(-1);

// The bytes are a std::string because one row holds a zero byte, which would end a C string. The
// offset is where the broken sequence begins, not the byte that breaks it: E1 80 28 fails at 0,
// although 28 is the wrong byte.
struct Utf8Case {
  const char* name;
  std::string bytes;
  std::size_t badOffset;  // kValid when well-formed
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

// Padding that moves a sequence to a chosen offset. With 31 letters in front, the lead byte E2
// becomes the last byte of the first 32-byte block and its continuation falls into the next.
std::string ascii(std::size_t n) { return std::string(n, 'a'); }

// Offsets are sums of the lengths before the fault: 1 + 2 + 3 + 4 = 10 when one character of each
// length comes first, and 60 + 2 = 62 after sixty letters and C3 A9. The rejected forms would
// otherwise decode to something: C0 BC to 0x3C, which one byte already encodes, ED A0 80 to the
// surrogate U+D800, and F4 90 80 80 to 0x110000, one past the last code point.
const Utf8Case kUtf8Cases[] = {
    // Well-formed: the first and last sequence of each length and of each row of the table.
    {"Empty", "", kValid},
    {"Nul", hex("00"), kValid},
    {"LastOneByte", hex("7F"), kValid},
    {"FirstTwoBytes", hex("C2 80"), kValid},
    {"LastTwoBytes", hex("DF BF"), kValid},
    {"FirstThreeBytes", hex("E0 A0 80"), kValid},
    {"LastAfterE0", hex("E0 BF BF"), kValid},
    {"FirstAfterE1", hex("E1 80 80"), kValid},
    {"LastAfterEC", hex("EC BF BF"), kValid},
    {"FirstAfterED", hex("ED 80 80"), kValid},
    {"LastBeforeSurrogates", hex("ED 9F BF"), kValid},
    {"FirstAfterSurrogates", hex("EE 80 80"), kValid},
    {"ReplacementCharacter", hex("EF BF BD"), kValid},
    {"LastThreeBytes", hex("EF BF BF"), kValid},
    {"FirstFourBytes", hex("F0 90 80 80"), kValid},
    {"LastAfterF0", hex("F0 BF BF BF"), kValid},
    {"FirstAfterF1", hex("F1 80 80 80"), kValid},
    {"LastAfterF3", hex("F3 BF BF BF"), kValid},
    {"FirstAfterF4", hex("F4 80 80 80"), kValid},
    {"LastScalarValue", hex("F4 8F BF BF"), kValid},
    {"ByteOrderMarkKept", hex("EF BB BF 3C 61"), kValid},
    {"ByteOrderMarkInside", hex("61 EF BB BF 62"), kValid},
    {"MixedLengths", hex("61 C3 A9 E2 82 AC F0 9F 98 80 7A"), kValid},
    {"LongAsciiThenFourBytes", ascii(100) + hex("F0 9F 98 80"), kValid},
    // Lone continuation bytes.
    {"LoneContinuation80", hex("80"), 0},
    {"LoneContinuationBF", hex("BF"), 0},
    {"ContinuationAfterAscii", hex("61 80"), 1},
    {"ContinuationAfterTwoBytes", hex("C3 A9 A9"), 2},
    {"ContinuationAfterFourBytes", hex("F0 9F 98 80 80"), 4},
    {"ContinuationsOnly", hex("80 81 82 83"), 0},
    // Bytes that never begin a sequence.
    {"LeadC0", hex("C0 80"), 0},
    {"LeadC1", hex("C1 BF"), 0},
    {"LeadF5", hex("F5 80 80 80"), 0},
    {"LeadF7", hex("F7 BF BF BF"), 0},
    {"LeadF8", hex("F8 88 80 80 80"), 0},
    {"LeadFC", hex("FC 84 80 80 80 80"), 0},
    {"ByteFE", hex("61 FE"), 1},
    {"ByteFF", hex("FF 61"), 0},
    // Lead bytes not followed by enough continuations.
    {"TwoByteLeadThenAscii", hex("C3 28"), 0},
    {"ThreeByteLeadThenAscii", hex("E1 28 80"), 0},
    {"ThreeByteLeadOneContinuationThenAscii", hex("E1 80 28"), 0},
    {"FourByteLeadTwoContinuationsThenAscii", hex("F1 80 80 28"), 0},
    {"LeadThenLead", hex("C3 C3 A9"), 0},
    {"LoneLeadsInARow", hex("C3 20 E1 20 F1 20"), 0},
    // Sequences cut off by the end of the input.
    {"CutTwoBytes", hex("61 C3"), 1},
    {"CutThreeBytesAfterOne", hex("E2"), 0},
    {"CutThreeBytesAfterTwo", hex("61 E2 82"), 1},
    {"CutFourBytesAfterThree", hex("61 62 F0 9F 98"), 2},
    {"CutAfterLongAscii", ascii(70) + hex("E2 82"), 70},
    // Overlong forms.
    {"OverlongLessThan", hex("3C C0 BC"), 1},
    {"OverlongSolidusTwoBytes", hex("C0 AF"), 0},
    {"OverlongSolidusThreeBytes", hex("E0 80 AF"), 0},
    {"OverlongLargestThreeBytes", hex("E0 9F BF"), 0},
    {"OverlongSolidusFourBytes", hex("F0 80 80 AF"), 0},
    {"OverlongLargestFourBytes", hex("F0 8F BF BF"), 0},
    {"OverlongNul", hex("C0 80 61"), 0},
    // Encoded surrogates.
    {"FirstHighSurrogate", hex("ED A0 80"), 0},
    {"LastLowSurrogate", hex("ED BF BF"), 0},
    {"SurrogatePairEncodedApart", hex("61 ED A0 80 ED B0 80"), 1},
    // Beyond U+10FFFF.
    {"FirstBeyondLast", hex("F4 90 80 80"), 0},
    {"LargestFourBytePattern", hex("F4 BF BF BF"), 0},
    // The first failure counts.
    {"FailureAfterEveryLength", hex("61 C3 A9 E2 82 AC F0 9F 98 80 FF C3"), 10},
    {"FailureDeepInAscii", ascii(200) + hex("C0 BC") + ascii(50), 200},
    {"FailureAtBlockEdge", ascii(31) + hex("E2 82 28") + ascii(40), 31},
    {"FailureAfterBlockOfMixed", ascii(60) + hex("C3 A9 ED A0 80") + ascii(10), 62},
};

using Validator = CodingResult (*)(std::string_view) noexcept;

// The validators that must agree with validateUtf8Scalar: every one this CPU can run.
std::vector<Validator> fastValidators() {
  // The scalar reference is left out, since comparing it with itself would prove nothing; the
  // table test adds it separately.
  std::vector<Validator> all = {validateUtf8, validateUtf8Portable};
#if defined(__x86_64__)
  // Needs both guards. The preprocessor keeps the name out of builds for other processors, and the
  // run-time check avoids executing AVX2 instructions on an x86-64 CPU that lacks them, which
  // would end the test program.
  if (__builtin_cpu_supports("avx2")) all.push_back(validateUtf8Avx2);
#endif
  return all;
}

// Two tests use this fixture, so each row runs once directly through the validators and once
// through the codec.
class Utf8ValidationTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidationTest, EveryValidatorGivesTheFirstBadSequence) {
  const Utf8Case& c = GetParam();
  std::vector<Validator> validators = fastValidators();
  // The expected offsets in the table don't come from the reference, so it is tested here like the
  // others. The agreement tests rely on that.
  validators.push_back(validateUtf8Scalar);
  for (const Validator validate : validators) {
    const CodingResult r = validate(c.bytes);
    if (c.badOffset == kValid) {
      EXPECT_TRUE(r.ok());
      // Success must report offset 0, not the length of the input. The agreement tests compare
      // offsets for well-formed text as well, so a validator that returned the length would fail
      // there.
      EXPECT_EQ(r.offset, 0u);
    } else {
      EXPECT_EQ(r.error, CodingError::invalidSequence);
      EXPECT_EQ(r.offset, c.badOffset);
    }
  }
}

TEST_P(Utf8ValidationTest, CodecKeepsTheBytesBeforeTheBadSequence) {
  const Utf8Case& c = GetParam();
  const auto codec = makeUtf8Codec();
  // Decoding UTF-8 yields the input bytes unchanged, which is why the expected text below can be
  // taken from the input itself. That includes a leading byte order mark, which the unmarked
  // UTF-16 and UTF-32 codecs drop.
  EXPECT_TRUE(codec->passesBytesThrough());
  const Decoded d = decodeWhole(*codec, c.bytes);
  if (c.badOffset == kValid) {
    EXPECT_EQ(d.error, CodingError::none);
    EXPECT_EQ(d.text, c.bytes);
  } else {
    EXPECT_EQ(d.error, CodingError::invalidSequence);
    EXPECT_EQ(d.offset, c.badOffset);
    // For 61 62 F0 9F 98 the offset is 2, so 61 62 must come out and none of the cut character.
    EXPECT_EQ(d.text, c.bytes.substr(0, c.badOffset));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ValidationTest, testing::ValuesIn(kUtf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& info) {
                           return std::string(info.param.name);
                         });

// The length counts the leading bytes that can be handled now. Whatever follows is the start of a
// character that later input may complete.
struct CompleteLengthCase {
  const char* name;
  std::string bytes;
  std::size_t length;
};

void PrintTo(const CompleteLengthCase& c, std::ostream* os) { *os << c.name; }

class Utf8CompleteLengthTest : public testing::TestWithParam<CompleteLengthCase> {};

TEST_P(Utf8CompleteLengthTest, StopsBeforeACutSequence) {
  const CompleteLengthCase& c = GetParam();
  EXPECT_EQ(utf8CompleteLength(c.bytes), c.length);
}

// In 61 E2 82 the lead E2 asks for two continuations and has one, so the answer is 1. Stray
// continuations are counted as complete, as in 61 80 80 80, which gives 4: they have no lead byte,
// so no further input could mend them, and holding them back would only delay the failure.
const CompleteLengthCase kCompleteLengthCases[] = {
    {"Empty", "", 0},
    {"Ascii", hex("61 62"), 2},
    {"CompleteTwoBytes", hex("61 C3 A9"), 3},
    {"CompleteThreeBytes", hex("E2 82 AC"), 3},
    {"CompleteFourBytes", hex("F0 9F 98 80"), 4},
    {"LeadOfTwoAtEnd", hex("61 C3"), 1},
    {"TwoOfThree", hex("61 E2 82"), 1},
    {"OneOfThree", hex("E2"), 0},
    {"ThreeOfFour", hex("61 F0 9F 98"), 1},
    {"TwoOfFour", hex("F0 9F"), 0},
    {"StrayContinuationsAreNotCut", hex("61 80 80 80"), 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, Utf8CompleteLengthTest, testing::ValuesIn(kCompleteLengthCases),
                         [](const testing::TestParamInfo<CompleteLengthCase>& info) {
                           return std::string(info.param.name);
                         });

// Mostly ASCII with characters of every length and, in some inputs, one damaged byte, so that
// the fast paths meet failures at every position of their blocks.
std::string randomText(std::mt19937& rng, std::size_t length, bool damage) {
  // Both arrays are built on the first call and reused by later ones.
  static const std::string kPieces[] = {hex("C3 A9"),      hex("DF BF"),    hex("E2 82 AC"),
                                        hex("ED 9F BF"),   hex("EF BB BF"), hex("F0 9F 98 80"),
                                        hex("F4 8F BF BF")};
  // C3, E2 82 and F0 9F 98 are correct beginnings that fail only if the bytes after them don't
  // fit. Damaged text may therefore still be well-formed, so callers have to ask the reference
  // instead of expecting a failure.
  static const std::string kDamage[] = {hex("80"),    hex("C0"),    hex("C1 80"),   hex("E0 80"),
                                        hex("ED A0"), hex("F4 90"), hex("F5"),      hex("FF"),
                                        hex("C3"),    hex("E2 82"), hex("F0 9F 98")};
  std::string s;
  std::uniform_int_distribution<int> percent(0, 99);
  while (s.size() < length) {
    // Out of 100 draws on average, 2 add a run of 60 to 159 letters, 83 a single ASCII character
    // and 15 a longer character.
    const int p = percent(rng);
    if (p < 2) {
      s.append(static_cast<std::size_t>(60 + percent(rng)), 'r');  // whole blocks of ASCII
    } else if (p < 85) {
      // The remainder is 0 to 94, which gives 0x20 to 0x7E: printable ASCII without control
      // characters or DEL.
      s.push_back(static_cast<char>(0x20 + percent(rng) % 0x5F));
    } else {
      s += kPieces[static_cast<std::size_t>(percent(rng)) % std::size(kPieces)];
    }
  }
  s.resize(length);  // may cut a character: that is one more failure to find
  if (damage && length > 0) {
    // The check for a length above zero is needed because length - 1 would wrap around to the
    // largest value.
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, length - 1)(rng);
    const std::string& d = kDamage[static_cast<std::size_t>(percent(rng)) % std::size(kDamage)];
    // Overwrites without changing the length. At the last byte, F0 9F 98 is clipped to F0, so the
    // damage never makes the text longer than requested.
    s.replace(at, std::min(d.size(), length - at), d.substr(0, std::min(d.size(), length - at)));
  }
  return s;
}

TEST(Utf8ValidatorAgreement, FastValidatorsMatchTheReferenceOnRandomText) {
  // A fixed seed repeats the same inputs on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(20261226);
  // Every length around the block sizes, at every alignment of the start.
  std::string buffer;
  for (std::size_t length = 0; length <= 200; ++length) {
    for (int round = 0; round < 8; ++round) {
      // Odd rounds ask for damage, so each length gets four damaged and four undamaged texts.
      const std::string text = randomText(rng, length, round % 2 == 1);
      for (std::size_t align = 0; align < 32; align += 3) {
        // The padding lies in front of the view. It shifts where the data starts, through offsets
        // 0, 3 and so on up to 30, but is not validated, and offsets still count from the start of
        // the text.
        buffer.assign(align, 'x');
        buffer += text;
        const std::string_view view = std::string_view(buffer).substr(align);
        const CodingResult want = validateUtf8Scalar(view);
        for (const Validator validate : fastValidators()) {
          const CodingResult got = validate(view);
          ASSERT_EQ(got.error, want.error) << toHex(view);
          ASSERT_EQ(got.offset, want.offset) << toHex(view);
        }
      }
    }
  }
}

// Each fault at every position of a few blocks, in ASCII and in text of two-byte characters, so
// that it falls at every place of a block and before blocks of ASCII.
TEST(Utf8ValidatorAgreement, EveryFaultAtEveryPosition) {
  const std::string faults[] = {
      hex("80"),       hex("BF"),          hex("C0 80"),       hex("C1 BF"),       hex("C2"),
      hex("DF"),       hex("E0"),          hex("E0 A0"),       hex("E0 9F 80"),    hex("E1"),
      hex("E1 80"),    hex("ED A0 80"),    hex("ED BF BF"),    hex("EF"),          hex("EF BF"),
      hex("F0"),       hex("F0 90"),       hex("F0 90 80"),    hex("F0 8F BF BF"), hex("F4"),
      hex("F4 8F BF"), hex("F4 90 80 80"), hex("F5 80 80 80"), hex("FF"),
  };
  std::string mixed;
  while (mixed.size() < 260) mixed += hex("C3 A9");
  for (const std::string& background : {std::string(260, 'a'), mixed}) {
    for (const std::string& fault : faults) {
      // The fault ends at byte 200 or earlier, so at least 61 of the 260 background bytes follow
      // it. The validators thus meet it with more text still to read.
      for (std::size_t at = 0; at + fault.size() <= 200; ++at) {
        // On two-byte text the fault goes at a character boundary or cuts a character.
        std::string text = background.substr(0, at) + fault + background.substr(at);
        const CodingResult want = validateUtf8Scalar(text);
        // Guards the list of faults: each must break the text wherever it is inserted, even if its
        // first byte completes a cut character. With 80 at position 3 of the two-byte text, the
        // bytes are C3 A9 C3 80 A9, and the failure moves to the stray A9 at 4.
        ASSERT_FALSE(want.ok());
        for (const Validator validate : fastValidators()) {
          const CodingResult got = validate(text);
          ASSERT_EQ(got.error, want.error) << toHex(fault) << " at " << at;
          ASSERT_EQ(got.offset, want.offset) << toHex(fault) << " at " << at;
        }
        // And the same cut short right after the fault: it ends the input.
        text.resize(at + fault.size());
        // Here success is possible, so it is only compared and not asserted to be a failure: the
        // example C3 A9 C3 80 is well-formed once the A9 after it is gone.
        const CodingResult wantCut = validateUtf8Scalar(text);
        for (const Validator validate : fastValidators()) {
          const CodingResult got = validate(text);
          ASSERT_EQ(got.error, wantCut.error) << toHex(fault) << " ending at " << at;
          ASSERT_EQ(got.offset, wantCut.offset) << toHex(fault) << " ending at " << at;
        }
      }
    }
  }
}

TEST(Utf8ValidatorAgreement, FastValidatorsMatchTheReferenceOnLongText) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(200, 5000)(rng);
    // Two rounds out of three ask for damage. The others can still fail at the very end, where
    // randomText may cut a character.
    const std::string text = randomText(rng, length, round % 3 != 0);
    const CodingResult want = validateUtf8Scalar(text);
    for (const Validator validate : fastValidators()) {
      const CodingResult got = validate(text);
      // Prints the round instead of up to 5000 bytes of text; the fixed seed leads back to the
      // same input.
      ASSERT_EQ(got.error, want.error) << round;
      ASSERT_EQ(got.offset, want.offset) << round;
    }
  }
}

}  // namespace
}  // namespace listlinks::app
