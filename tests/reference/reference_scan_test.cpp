/*
 * Checks the reference decoder, splitter and report against hand-written results, then two of the
 * builders that turn bytes into documents. The first three are table-driven: a struct holds input
 * and expected result, a parameterized test compares them, and each row runs as a test named after
 * it. Expected values are literals rather than results of the fast code, so a mistake shared by
 * both cannot hide here.
 */
#include "tests/reference/reference_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/reference/documents.h"

// The reference is only worth comparing against if it is right on its own.
namespace listlinks::reference {
namespace {

struct DecodeCase {
  const char* name;
  // A view of a string literal. Bytes containing a NUL need an explicit length, as in the Nul
  // case, because the view would otherwise end before it.
  std::string_view bytes;
  std::u32string text;
  // nullopt means that all the bytes are well-formed, which also turns on the round trip through
  // encodeUtf8.
  std::optional<std::size_t> badOffset;
};

// Keeps ctest's list readable: a case prints as its name.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class ReferenceDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(ReferenceDecodeTest, DecodesWellFormedAndStopsAtFirstBadSequence) {
  const DecodeCase& c = GetParam();
  const DecodedText decoded = decodeUtf8(c.bytes);
  EXPECT_EQ(decoded.text, c.text);
  EXPECT_EQ(decoded.badOffset, c.badOffset);
  // Ill-formed input is left out, since its decoded text covers only the part before the error.
  if (!c.badOffset) {
    EXPECT_EQ(encodeUtf8(decoded.text), c.bytes);
  }
}

// Boundaries holds the smallest or largest character of several encoded lengths, and the
// ill-formed rows sit just past such limits. The offset is that of the sequence's first byte, not
// of the byte that breaks it: "a", C3, 28 gives 1, although 28 is at 2.
const DecodeCase kDecodeCases[] = {
    {"Empty", "", U"", std::nullopt},
    {"Nul", std::string_view("\0", 1), std::u32string(1, U'\0'), std::nullopt},
    {"Boundaries", "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
     U"\u007f\u0080\u07ff\u0800\uffff\U00010000\U0010ffff", std::nullopt},
    {"LastBeforeSurrogates", "\xed\x9f\xbf", U"\ud7ff", std::nullopt},
    {"FirstAfterSurrogates", "\xee\x80\x80", U"\ue000", std::nullopt},
    {"ByteOrderMarkKept", "\xef\xbb\xbfz", U"\ufeffz", std::nullopt},
    {"BadSecondByte", "a\xc3\x28", U"a", 1},
    {"OverlongLessThan", "\xc0\xbc", U"", 0},
    {"LeadC1", "\xc1\xbf", U"", 0},
    {"OverlongThreeBytes", "\xe0\x9f\xbf", U"", 0},
    {"EncodedSurrogate", "ab\xed\xa0\x80", U"ab", 2},
    {"OverlongFourBytes", "\xf0\x8f\xbf\xbf", U"", 0},
    {"AboveMaximum", "\xf4\x90\x80\x80", U"", 0},
    {"LeadF5", "\xf5\x80\x80\x80", U"", 0},
    {"LeadFF", "\xff", U"", 0},
    {"LoneContinuation", "x\x80", U"x", 1},
    {"CutOffAtEnd", "\xc3\xa9\xe2\x82", U"\u00e9", 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceDecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           return std::string(info.param.name);
                         });

struct SplitCase {
  const char* name;
  std::u32string pattern;
  std::u32string text;
  std::u32string before;
  // Starts with the pattern itself; empty when the pattern does not occur.
  std::u32string rest;
};

// Keeps ctest's list readable: a case prints as its name.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ReferenceSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(ReferenceSplitTest, SplitsAtLeftmostOccurrence) {
  const SplitCase& c = GetParam();
  // The empty braces are the passed-over characters, none at the start.
  EXPECT_EQ(splitAtFirst(c.pattern, {{}, c.text}), Split(c.before, c.rest));
}

// InsidePartialMatch fails at index 8, where "<" stands in place of the quote, and that same "<"
// begins the real match. A search that skipped everything already compared would miss it.
const SplitCase kSplitCases[] = {
    {"EmptyText", U">", U"", U"", U""},
    {"EqualsPattern", U"<a href=\"", U"<a href=\"", U"", U"<a href=\""},
    {"EndsWithPattern", U"<a href=\"", U"text <a href=\"", U"text ", U"<a href=\""},
    {"OnlyFirstSplits", U">", U"a>b>c", U"a", U">b>c"},
    {"InsidePartialMatch", U"<a href=\"", U"<a href=<a href=\"x", U"<a href=", U"<a href=\"x"},
    {"SingleQuoteInPlaceOfDouble", U"<a href=\"", U"<a href='", U"<a href='", U""},
    {"IncompleteAtEnd", U"<a href=\"", U"abc <a href", U"abc <a href", U""},
    {"AstralAhead", U"\"", U"\U0001f600\u00e9\"z", U"\U0001f600\u00e9", U"\"z"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceSplitTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                           return std::string(info.param.name);
                         });

struct ReportCase {
  const char* name;
  std::u32string text;
  // A lone line feed is one link with an empty target, which differs from "No links found".
  std::u32string report;
};

// Keeps ctest's list readable: a case prints as its name.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReferenceReportTest : public testing::TestWithParam<ReportCase> {};

// The malformed rows show that scanning stops for good while links already found are kept: a
// target "a>b" ends at its inner ">", leaving no quote, so only the earlier "a" is listed. Order
// goes by code point without normalization: e followed by U+0301 sorts before z, and z before
// U+00E9. U+E000 precedes U+1F600, which comparing UTF-16 units would reverse.
TEST_P(ReferenceReportTest, ListsDistinctTargetsInCodePointOrder) {
  const ReportCase& c = GetParam();
  EXPECT_EQ(reportLinks(c.text), c.report);
}

// An anchor with target x is `<a href="x">`.
const ReportCase kReportCases[] = {
    {"Empty", U"", U"No links found\n"},
    {"OnlyEmptyTarget", U"<a href=\"\">", U"\n"},
    {"SortedWithoutRepeats", U"<a href=\"b\"><a href=\"a\"><a href=\"b\">", U"a\nb\n"},
    {"MalformedFirstStops", U"<a href=\"x\" id=\"i\"><a href=\"y\">", U"No links found\n"},
    {"TagEndInsideQuotesStops", U"<a href=\"a\"><a href=\"a>b\"><a href=\"c\">", U"a\n"},
    {"UnclosedSwallowsNext", U"<a href=\"x\"<a href=\"y\">", U"No links found\n"},
    {"EndWithQuoteCollects", U"<a href=\"a\"><a href=\"foo\"", U"a\nfoo\n"},
    {"EndWithQuoteAndLineFeedStops", U"<a href=\"a\"><a href=\"foo\"\n", U"a\n"},
    {"TargetIsOpeningText", U"<a href=\"<a href=\"><a href=\"y\">", U"<a href=\ny\n"},
    {"AstralAfterPrivateUse", U"<a href=\"\U0001f600\"><a href=\"\ue000\">",
     U"\ue000\n\U0001f600\n"},
    {"DecomposedBeforePrecomposed", U"<a href=\"\u00e9\"><a href=\"e\u0301\"><a href=\"z\">",
     U"e\u0301\nz\n\u00e9\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceReportTest, testing::ValuesIn(kReportCases),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                           return std::string(info.param.name);
                         });

// C3 is dropped because 28 cannot follow it, but 28 is then tried on its own and kept as "(". The
// three bytes of the encoded surrogate go one at a time, since neither A0 nor 80 can lead, and the
// cut-off E2 82 at the end goes the same way.
TEST(WellFormedFrom, KeepsWellFormedSequencesAndDropsTheRest) {
  const std::string_view raw = "\xc3\x28<a\xed\xa0\x80\xf0\x9f\x98\x80\xe2\x82";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
  EXPECT_EQ(wellFormedFrom({bytes, raw.size()}), "(<a\xf0\x9f\x98\x80");
}

// tokenDocument reduces each byte modulo the number of tokens, so 256 consecutive values reach
// every token at least once.
TEST(TokenDocument, IsWellFormedForEveryByte) {
  std::uint8_t all[256];
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(decodeUtf8(tokenDocument(all)).badOffset, std::nullopt);
}

}  // namespace
}  // namespace listlinks::reference
