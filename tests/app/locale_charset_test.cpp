/*
 * Checks the character set name that localeCharset reports under the C and C.UTF-8 locales, and
 * that chooseCodec finds a fitting codec for it. CharacterLocale changes LC_CTYPE for the whole
 * process while a test runs, so these tests must not share the process with threads that depend on
 * the locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "app/codec.h"
#include "tests/app/codec_test_support.h"

namespace listlinks::app {
namespace {

// Sets the character-type locale for one test and puts the previous one back.
class CharacterLocale {
 public:
  explicit CharacterLocale(const char* name)
      : previous_(std::setlocale(LC_CTYPE, nullptr)), set_(std::setlocale(LC_CTYPE, name)) {}
  // Does no harm if the constructor's setlocale failed, because a failed call leaves the locale as
  // it was.
  ~CharacterLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  bool set() const { return set_; }

 private:
  // Must stay declared before set_: members are initialised in this order, and the old name has to
  // be copied before the second setlocale call changes the locale.
  const std::string previous_;
  const bool set_;
};

class NoFacility final : public ConversionFacility {
 public:
  std::unique_ptr<Codec> open(const std::string&) override { return nullptr; }
};

TEST(LocaleCharset, CLocaleIsAscii) {
  const CharacterLocale locale("C");
  ASSERT_TRUE(locale.set());
  const std::string charset = localeCharset();
  EXPECT_EQ(charset, "ANSI_X3.4-1968");
  // Known to the system's facility, or else by name: either way a codec that refuses 80.
  const auto facility = systemConversionFacility();
  // Refuses every name, so chooseCodec has to fall back on its built-in ASCII codec.
  NoFacility none;
  for (ConversionFacility* f : {static_cast<ConversionFacility*>(facility.get()),
                                static_cast<ConversionFacility*>(&none)}) {
    const std::unique_ptr<Codec> codec = chooseCodec(charset, *f);
    ASSERT_NE(codec, nullptr);
    std::string text;
    EXPECT_TRUE(codec->decode("a", false, text).ok());
    EXPECT_EQ(codec->decode(hex("80"), true, text).error, CodingError::invalidSequence);
  }
}

TEST(LocaleCharset, UnicodeLocaleIsUtf8) {
  const CharacterLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.set());
  EXPECT_EQ(localeCharset(), "UTF-8");
  NoFacility none;
  const std::unique_ptr<Codec> codec = chooseCodec(localeCharset(), none);
  ASSERT_NE(codec, nullptr);
  // With no facility this is the built-in codec, and as the decoded text is UTF-8 as well, the
  // bytes need no conversion.
  EXPECT_TRUE(codec->passesBytesThrough());
}

}  // namespace
}  // namespace listlinks::app
