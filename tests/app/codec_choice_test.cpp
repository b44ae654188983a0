#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/codec.h"
#include "tests/app/codec_test_support.h"

namespace listlinks::app {
namespace {

// Brackets what it encodes, so its output shows that it was chosen; "!" marks its first encode,
// so a codec that was used before it was handed out shows too.
class BracketCodec final : public Codec {
 public:
  explicit BracketCodec(bool garbles) : garbles_(garbles) {}
  CodingResult decode(std::string_view bytes, bool, std::string& text) override {
    // Dropping the mark lets the codec read back its own first output, "![a]", as well as a later
    // "[a]".
    if (!bytes.empty() && bytes.front() == '!') bytes.remove_prefix(1);
    if (bytes.size() < 2 || bytes.front() != '[' || bytes.back() != ']') {
      return {CodingError::invalidSequence, 0};
    }
    // A garbling codec reports success but gives "b" for whatever was in the brackets, so only a
    // look at the text, not at the result, shows that it is unfit.
    text.append(garbles_ ? "b" : bytes.substr(1, bytes.size() - 2));
    return {};
  }
  CodingResult encode(std::string_view text, std::string& out) override {
    if (!used_) out.push_back('!');
    used_ = true;
    out.append("[").append(text).append("]");
    return {};
  }

 private:
  const bool garbles_;
  bool used_ = false;
};

// Refuses encoding altogether.
class MuteCodec final : public Codec {
 public:
  // Decoding reports success and adds no text, so it is the failed encode that gives this codec
  // away.
  CodingResult decode(std::string_view, bool, std::string&) override { return {}; }
  CodingResult encode(std::string_view, std::string&) override {
    return {CodingError::unencodable, 0};
  }
};

enum class Behaviour { refuses, carries, garbles, mute };

class StandInFacility final : public ConversionFacility {
 public:
  explicit StandInFacility(Behaviour behaviour) : behaviour_(behaviour) {}
  std::unique_ptr<Codec> open(const std::string& charset) override {
    // Recorded before the answer is chosen, so a refused name counts as asked too; FallbackTest
    // relies on this for Behaviour::refuses.
    asked_.push_back(charset);
    switch (behaviour_) {
      case Behaviour::refuses:
        return nullptr;
      case Behaviour::carries:
        return std::make_unique<BracketCodec>(false);
      case Behaviour::garbles:
        return std::make_unique<BracketCodec>(true);
      case Behaviour::mute:
        return std::make_unique<MuteCodec>();
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return nullptr;
  }
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  const Behaviour behaviour_;
  std::vector<std::string> asked_;
};

// How the chosen codec writes "a" and "é": enough to tell every codec here apart.
std::string signature(Codec& codec) {
  std::string out;
  // The text is "a" at byte 0 and "é" at bytes 1 and 2. UTF-8 gives the three bytes back, while a
  // codec without "é" stops at 1.
  const CodingResult r = codec.encode(hex("61 C3 A9"), out);
  if (!r.ok()) return "refuses at " + std::to_string(r.offset) + " after " + toHex(out);
  return toHex(out);
}

// Built-in ASCII writes 61 for "a" and then fails at offset 1, where "é" begins.
constexpr const char* kAsciiSignature = "refuses at 1 after 61";

struct BuiltinCase {
  const char* name;
  const char* charset;
  const char* signature;
};

void PrintTo(const BuiltinCase& c, std::ostream* os) { *os << c.name; }

class BuiltinChoiceTest : public testing::TestWithParam<BuiltinCase> {};

TEST_P(BuiltinChoiceTest, UnicodeFamiliesNeedNoFacility) {
  const BuiltinCase& c = GetParam();
  // This facility would carry any name, so an empty asked() afterwards shows that the choice was
  // made without it.
  StandInFacility facility(Behaviour::carries);
  const std::unique_ptr<Codec> codec = chooseCodec(c.charset, facility);
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(signature(*codec), c.signature);
  EXPECT_TRUE(facility.asked().empty());
}

// Case and hyphens do not matter in these names, down to "-U-T-F-8-". UTF-16 and UTF-32 without a
// stated byte order write a big-endian mark first (FE FF, 00 00 FE FF); the names ending in BE or
// LE write no mark.
const BuiltinCase kBuiltinCases[] = {
    {"Utf8", "UTF-8", "61 C3 A9"},
    {"Utf8LowerCase", "utf-8", "61 C3 A9"},
    {"Utf8NoHyphen", "utf8", "61 C3 A9"},
    {"Utf8StrayHyphens", "-U-T-F-8-", "61 C3 A9"},
    {"Utf16", "UTF-16", "FE FF 00 61 00 E9"},
    {"Utf16Be", "UTF-16BE", "00 61 00 E9"},
    {"Utf16Le", "UTF-16LE", "61 00 E9 00"},
    {"Utf16LeMixedCase", "Utf-16le", "61 00 E9 00"},
    {"Utf32", "UTF-32", "00 00 FE FF 00 00 00 61 00 00 00 E9"},
    {"Utf32Be", "utf32be", "00 00 00 61 00 00 00 E9"},
    {"Utf32Le", "UTF-32LE", "61 00 00 00 E9 00 00 00"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BuiltinChoiceTest, testing::ValuesIn(kBuiltinCases),
                         [](const testing::TestParamInfo<BuiltinCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(FacilityChoice, TakesACodecThatCarriesLetterA) {
  StandInFacility facility(Behaviour::carries);
  const std::unique_ptr<Codec> codec = chooseCodec("ISO-8859-15", facility);
  ASSERT_NE(codec, nullptr);
  // A fresh codec, not the one that carried "a" on trial.
  EXPECT_EQ(signature(*codec), "21 5B 61 C3 A9 5D");
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(facility.asked().empty());
  // The facility gets the name as reported, not the key.
  for (const std::string& asked : facility.asked()) EXPECT_EQ(asked, "ISO-8859-15");
}

TEST(FacilityChoice, FacilityComesBeforeBuiltinAscii) {
  StandInFacility facility(Behaviour::carries);
  const std::unique_ptr<Codec> codec = chooseCodec("ANSI_X3.4-1968", facility);
  ASSERT_NE(codec, nullptr);
  // Built-in ASCII answers to this name as well, as kFallbackCases shows, and would have refused
  // "é". The brackets 5B and 5D prove that the facility's codec won.
  EXPECT_EQ(signature(*codec), "21 5B 61 C3 A9 5D");
}

struct FallbackCase {
  const char* name;
  const char* charset;
  bool ascii;  // built-in ASCII, else no codec
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class FallbackTest : public testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackTest, AsciiByExactNameElseNone) {
  const FallbackCase& c = GetParam();
  // All three ways for the facility to fail must end in the same choice. Each round has its own
  // facility, so asked() starts empty every time.
  for (const Behaviour behaviour : {Behaviour::refuses, Behaviour::garbles, Behaviour::mute}) {
    StandInFacility facility(behaviour);
    const std::unique_ptr<Codec> codec = chooseCodec(c.charset, facility);
    EXPECT_FALSE(facility.asked().empty());
    if (!c.ascii) {
      EXPECT_EQ(codec, nullptr);
      // Goes on to the next behaviour; a return here would leave the remaining ones untested.
      continue;
    }
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(signature(*codec), kAsciiSignature);
    std::string text;
    // The decoding side must be ASCII too: 61 passes and 80, at offset 1, is refused.
    EXPECT_EQ(codec->decode(hex("61 80"), true, text).offset, 1u);
  }
}

// Unlike the Unicode names, ASCII names match only in their exact spelling: "us" is accepted and
// "US" is not, "US-ASCII" is and "US_ASCII" is not.
const FallbackCase kFallbackCases[] = {
    {"AnsiX341968", "ANSI_X3.4-1968", true},
    {"IsoIr6", "iso-ir-6", true},
    {"AnsiX341986", "ANSI_X3.4-1986", true},
    {"Iso646Irv1991", "ISO_646.irv:1991", true},
    {"UsAscii", "US-ASCII", true},
    {"Us", "us", true},
    {"Ibm367", "IBM367", true},
    {"Cp367", "cp367", true},
    {"CsAscii", "csASCII", true},
    {"Ascii", "ASCII", true},
    {"Iso646Us", "ISO646-US", true},
    {"AsciiLowerCase", "ascii", false},
    {"UsAsciiLowerCase", "us-ascii", false},
    {"UsUpperCase", "US", false},
    {"UsAsciiUnderscore", "US_ASCII", false},
    {"Latin1", "ISO-8859-1", false},
    {"Empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FallbackTest, testing::ValuesIn(kFallbackCases),
                         [](const testing::TestParamInfo<FallbackCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace listlinks::app
