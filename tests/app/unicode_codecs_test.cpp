/*
 * Runs hexadecimal byte tables through the UTF-16 and UTF-32 codecs in both directions and
 * compares the results as hexadecimal text. A form value picks the codec, and each table case gets
 * a new one, because the unmarked codecs keep state between calls. Both tables share one case
 * type: decoding cases go from encoded bytes to UTF-8, encoding cases from UTF-8 to encoded bytes.
 * The tests outside the tables cover what single short calls can't show: the byte order mark
 * across several calls, and a round trip over a large range of characters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/builtin_codecs.h"
#include "app/codec.h"
#include "app/utf8_sequence.h"
#include "tests/app/codec_test_support.h"

namespace listlinks::app {
namespace {

// The two forms without a suffix take their byte order from a leading mark when decoding, or
// big-endian if there is none, and write a mark followed by big-endian units when encoding. The
// other four have a fixed order and treat a mark like any other character.
enum class Form { utf16, utf16be, utf16le, utf32, utf32be, utf32le };

std::unique_ptr<Codec> make(Form form) {
  switch (form) {
    case Form::utf16:
      return makeUtf16Codec(ByteOrder::unmarked);
    case Form::utf16be:
      return makeUtf16Codec(ByteOrder::bigEndian);
    case Form::utf16le:
      return makeUtf16Codec(ByteOrder::littleEndian);
    case Form::utf32:
      return makeUtf32Codec(ByteOrder::unmarked);
    case Form::utf32be:
      return makeUtf32Codec(ByteOrder::bigEndian);
    case Form::utf32le:
      return makeUtf32Codec(ByteOrder::littleEndian);
  }
  // Reached only by a value outside the enumerators. Callers dereference the result unchecked, so
  // a new form needs its own case above.
  return nullptr;
}

// The largest std::size_t, which no offset into these short inputs can equal, so a single field
// can hold either success or the place of failure.
constexpr std::size_t kOk = static_cast<std::size_t>(-1);

// The offset counts input bytes from the very start, a mark included: decoding FF FE 61 fails at
// 2. For encoding cases it counts UTF-8 bytes, so 61 ED A0 80 fails at 1.
struct UnicodeCase {
  const char* name;
  Form form;
  const char* input;      // hexadecimal pairs
  std::size_t badOffset;  // kOk when the conversion succeeds
  const char* output;     // hexadecimal pairs: all of it, or what comes before the failure
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the case type.
void PrintTo(const UnicodeCase& c, std::ostream* os) { *os << c.name; }

// The result becomes part of the test's name, so names must be unique within a table and hold
// nothing but letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<UnicodeCase>& info) { return info.param.name; }

// Holds no state. Decoding and encoding need separate fixture classes, since a table is attached
// to a fixture and would otherwise run through both tests.
class UnicodeDecodeTest : public testing::TestWithParam<UnicodeCase> {};

TEST_P(UnicodeDecodeTest, DecodesOrFailsAtTheBadUnit) {
  const UnicodeCase& c = GetParam();
  const Decoded d = decodeWhole(*make(c.form), hex(c.input));
  if (c.badOffset == kOk) {
    EXPECT_EQ(d.error, CodingError::none);
  } else {
    EXPECT_EQ(d.error, CodingError::invalidSequence);
    EXPECT_EQ(d.offset, c.badOffset);
  }
  // Checked after a failure too: everything before the bad unit must have been delivered, and
  // nothing of the unit itself. Passing the expected value through hex and toHex gives both sides
  // the same spelling.
  EXPECT_EQ(toHex(d.text), toHex(hex(c.output)));
}

// For the pair D8 3D DE 00, the high half gives 0x3D * 0x400 = 0xF400, the low half adds 0x200 and
// the base 0x10000, which makes U+1F600, or F0 9F 98 80 in UTF-8. A broken or cut pair is reported
// at its high surrogate, not at the unit that reveals the fault: 00 61 D8 00 00 62 fails at 2, not
// 4.
const UnicodeCase kDecodeCases[] = {
    {"Utf16Empty", Form::utf16, "", kOk, ""},
    {"Utf16NoMarkIsBigEndian", Form::utf16, "00 61 00 E9", kOk, "61 C3 A9"},
    {"Utf16BigEndianMarkDropped", Form::utf16, "FE FF 00 61", kOk, "61"},
    {"Utf16LittleEndianMarkDropped", Form::utf16, "FF FE 61 00 E9 00", kOk, "61 C3 A9"},
    {"Utf16OnlyMark", Form::utf16, "FF FE", kOk, ""},
    {"Utf16SecondMarkIsACharacter", Form::utf16, "FE FF FE FF 00 61", kOk, "EF BB BF 61"},
    {"Utf16MarkNotFirstIsACharacter", Form::utf16, "00 61 FE FF", kOk, "61 EF BB BF"},
    {"Utf16SurrogatePair", Form::utf16, "D8 3D DE 00", kOk, "F0 9F 98 80"},
    {"Utf16LittleEndianSurrogatePair", Form::utf16, "FF FE 3D D8 00 DE", kOk, "F0 9F 98 80"},
    {"Utf16FirstPair", Form::utf16, "D8 00 DC 00", kOk, "F0 90 80 80"},
    {"Utf16LastPair", Form::utf16, "DB FF DF FF", kOk, "F4 8F BF BF"},
    {"Utf16LastBeforeSurrogates", Form::utf16, "D7 FF", kOk, "ED 9F BF"},
    {"Utf16FirstAfterSurrogates", Form::utf16, "E0 00 FF FF", kOk, "EE 80 80 EF BF BF"},
    {"Utf16UnpairedHigh", Form::utf16, "00 61 D8 00 00 62", 2, "61"},
    {"Utf16UnpairedHighAtEnd", Form::utf16, "00 61 DB FF", 2, "61"},
    {"Utf16UnpairedLow", Form::utf16, "00 61 DC 00 00 62", 2, "61"},
    {"Utf16LowBeforeHigh", Form::utf16, "DF FF D8 00", 0, ""},
    {"Utf16TwoHighs", Form::utf16, "D8 00 D8 00 DC 00", 0, ""},
    {"Utf16CutUnit", Form::utf16, "00 61 00", 2, "61"},
    {"Utf16CutPair", Form::utf16, "00 61 D8 3D DE", 2, "61"},
    {"Utf16OneByte", Form::utf16, "FE", 0, ""},
    {"Utf16CutAfterMark", Form::utf16, "FF FE 61", 2, ""},
    {"Utf16BeMarkIsACharacter", Form::utf16be, "FE FF 00 61", kOk, "EF BB BF 61"},
    {"Utf16BeSwappedMarkIsACharacter", Form::utf16be, "FF FE", kOk, "EF BF BE"},
    {"Utf16BePair", Form::utf16be, "D8 3D DE 00", kOk, "F0 9F 98 80"},
    {"Utf16BeUnpairedLow", Form::utf16be, "DC 00", 0, ""},
    {"Utf16LeMarkIsACharacter", Form::utf16le, "FF FE 61 00", kOk, "EF BB BF 61"},
    {"Utf16LeText", Form::utf16le, "61 00 E9 00 AC 20", kOk, "61 C3 A9 E2 82 AC"},
    {"Utf16LePair", Form::utf16le, "3D D8 00 DE", kOk, "F0 9F 98 80"},
    {"Utf16LeUnpairedHigh", Form::utf16le, "61 00 3D D8 61 00", 2, "61"},
    {"Utf16LeCutUnit", Form::utf16le, "61", 0, ""},
    {"Utf32Empty", Form::utf32, "", kOk, ""},
    {"Utf32NoMarkIsBigEndian", Form::utf32, "00 00 00 61 00 01 F6 00", kOk, "61 F0 9F 98 80"},
    {"Utf32BigEndianMarkDropped", Form::utf32, "00 00 FE FF 00 00 00 61", kOk, "61"},
    {"Utf32LittleEndianMarkDropped", Form::utf32, "FF FE 00 00 61 00 00 00", kOk, "61"},
    {"Utf32SecondMarkIsACharacter", Form::utf32, "00 00 FE FF 00 00 FE FF", kOk, "EF BB BF"},
    {"Utf32LastScalarValue", Form::utf32, "00 10 FF FF", kOk, "F4 8F BF BF"},
    {"Utf32HighSurrogate", Form::utf32, "00 00 00 61 00 00 D8 00", 4, "61"},
    {"Utf32LowSurrogate", Form::utf32, "00 00 DF FF", 0, ""},
    {"Utf32BeyondLast", Form::utf32, "00 00 00 61 00 11 00 00", 4, "61"},
    {"Utf32Largest", Form::utf32, "FF FF FF FF", 0, ""},
    {"Utf32CutUnit", Form::utf32, "00 00 00 61 00 00", 4, "61"},
    {"Utf32CutMark", Form::utf32, "00 00 FE", 0, ""},
    {"Utf32BeMarkIsACharacter", Form::utf32be, "00 00 FE FF", kOk, "EF BB BF"},
    {"Utf32BeText", Form::utf32be, "00 00 00 E9 00 01 F6 00", kOk, "C3 A9 F0 9F 98 80"},
    {"Utf32BeSurrogate", Form::utf32be, "00 00 DC 00", 0, ""},
    {"Utf32LeMarkIsACharacter", Form::utf32le, "FF FE 00 00", kOk, "EF BB BF"},
    {"Utf32LeText", Form::utf32le, "61 00 00 00 00 F6 01 00", kOk, "61 F0 9F 98 80"},
    {"Utf32LeSurrogate", Form::utf32le, "00 D8 00 00", 0, ""},
    {"Utf32LeBeyondLast", Form::utf32le, "00 00 11 00", 0, ""},
    {"Utf32LeCutUnit", Form::utf32le, "61 00 00", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnicodeDecodeTest, testing::ValuesIn(kDecodeCases), caseName);

class UnicodeEncodeTest : public testing::TestWithParam<UnicodeCase> {};

TEST_P(UnicodeEncodeTest, EncodesOrRefusesTheCharacter) {
  const UnicodeCase& c = GetParam();
  std::string out;
  // The codec and the input string are temporaries that end with this statement; only the result
  // and the output are looked at afterwards.
  const CodingResult r = make(c.form)->encode(hex(c.input), out);
  if (c.badOffset == kOk) {
    EXPECT_TRUE(r.ok());
  } else {
    EXPECT_EQ(r.error, CodingError::unencodable);
    EXPECT_EQ(r.offset, c.badOffset);
  }
  EXPECT_EQ(toHex(out), toHex(hex(c.output)));
}

// An unmarked form writes its mark before looking at any character, so the mark appears for empty
// text and even when the first character is refused. In 61 ED 9F BF ED A0 80 the letter takes one
// byte and U+D7FF three, which puts the refused surrogate at 4.
const UnicodeCase kEncodeCases[] = {
    {"Utf16MarkFirstThenBigEndian", Form::utf16, "61 C3 A9", kOk, "FE FF 00 61 00 E9"},
    {"Utf16MarkEvenForEmptyText", Form::utf16, "", kOk, "FE FF"},
    {"Utf16Pair", Form::utf16, "F0 9F 98 80", kOk, "FE FF D8 3D DE 00"},
    {"Utf16TextMarkAfterMark", Form::utf16, "EF BB BF", kOk, "FE FF FE FF"},
    {"Utf16BeNoMark", Form::utf16be, "61 E2 82 AC", kOk, "00 61 20 AC"},
    {"Utf16BeLastPair", Form::utf16be, "F4 8F BF BF", kOk, "DB FF DF FF"},
    {"Utf16BeFirstPair", Form::utf16be, "F0 90 80 80", kOk, "D8 00 DC 00"},
    {"Utf16BeMarkCharacter", Form::utf16be, "EF BB BF", kOk, "FE FF"},
    {"Utf16LeNoMark", Form::utf16le, "61 C3 A9", kOk, "61 00 E9 00"},
    {"Utf16LePair", Form::utf16le, "F0 9F 98 80", kOk, "3D D8 00 DE"},
    {"Utf32MarkFirstThenBigEndian", Form::utf32, "61", kOk, "00 00 FE FF 00 00 00 61"},
    {"Utf32BeNoMark", Form::utf32be, "F0 9F 98 80", kOk, "00 01 F6 00"},
    {"Utf32LeNoMark", Form::utf32le, "F4 8F BF BF 61", kOk, "FF FF 10 00 61 00 00 00"},
    {"Utf16RefusesHighSurrogate", Form::utf16, "61 ED A0 80", 1, "FE FF 00 61"},
    {"Utf16BeRefusesLowSurrogate", Form::utf16be, "ED BF BF", 0, ""},
    {"Utf16LeRefusesSurrogate", Form::utf16le, "61 62 ED B0 80", 2, "61 00 62 00"},
    {"Utf32RefusesSurrogate", Form::utf32, "ED A0 80", 0, "00 00 FE FF"},
    {"Utf32BeRefusesSurrogate", Form::utf32be, "61 ED 9F BF ED A0 80", 4,
     "00 00 00 61 00 00 D7 FF"},
    {"Utf32LeRefusesSurrogate", Form::utf32le, "ED BF BF", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnicodeEncodeTest, testing::ValuesIn(kEncodeCases), caseName);

TEST(UnicodeEncode, UnmarkedFormsWriteTheMarkOnlyOnce) {
  for (const Form form : {Form::utf16, Form::utf32}) {
    // The same codec has to serve both calls, as the memory of having written the mark lives in
    // it. Separate output strings show what each call added.
    const auto codec = make(form);
    std::string first;
    std::string second;
    ASSERT_TRUE(codec->encode("a", first).ok());
    ASSERT_TRUE(codec->encode("a", second).ok());
    EXPECT_EQ(toHex(first), form == Form::utf16 ? "FE FF 00 61" : "00 00 FE FF 00 00 00 61");
    EXPECT_EQ(toHex(second), form == Form::utf16 ? "00 61" : "00 00 00 61");
  }
}

TEST(UnicodeDecode, OnlyTheFirstPieceMayHoldTheMark) {
  const auto codec = make(Form::utf16);
  std::string text;
  // Both pieces go into one string, so decode must append rather than replace. The flag is false
  // here because another piece follows.
  ASSERT_TRUE(codec->decode(hex("FF FE 61 00"), false, text).ok());
  ASSERT_TRUE(codec->decode(hex("FF FE 62 00"), true, text).ok());
  // The order chosen by the mark holds for the rest; a later U+FEFF is a character.
  EXPECT_EQ(toHex(text), "61 EF BB BF 62");
}

TEST(UnicodeDecode, EveryScalarValueComesBackThroughEveryForm) {
  for (const Form form :
       {Form::utf16, Form::utf16be, Form::utf16le, Form::utf32, Form::utf32be, Form::utf32le}) {
    std::string text;
    // Takes each value up to 0x11000, then every 97th to keep the text small. As 97 is odd, the
    // steps still run through all 1024 low surrogates. U+10FFFF itself falls between two steps and
    // is covered by the tables.
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x11000 ? 1 : 97)) {
      // Surrogates are not scalar values; the encoders refuse them, so a single one would fail the
      // whole text.
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      appendUtf8(c, text);
    }
    std::string bytes;
    ASSERT_TRUE(make(form)->encode(text, bytes).ok());
    // Decodes with a second codec, so nothing remembered from encoding can influence the result.
    const Decoded d = decodeWhole(*make(form), bytes);
    ASSERT_EQ(d.error, CodingError::none);
    // Compared as a bool because EXPECT_EQ would print both strings on a mismatch, about a quarter
    // of a megabyte each.
    EXPECT_TRUE(d.text == text);
  }
}

}  // namespace
}  // namespace listlinks::app
