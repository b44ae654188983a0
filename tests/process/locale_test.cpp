// The locale's character set on all three streams, with locales the tests build themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace listlinks::test {
namespace {

namespace fs = std::filesystem;

const std::string kInvalidInput =
    "listlinks: error reading standard input: invalid byte sequence for the locale's character "
    "set\n";
const std::string kIsADirectory =
    "listlinks: error reading standard input: Is a directory (EISDIR)\n";

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Locales compiled once per test binary into a directory of its own, given to the program with
// LOCPATH.
class LocaleDirectory {
 public:
  static LocaleDirectory& instance() {
    static LocaleDirectory d;
    return d;
  }
  ~LocaleDirectory() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // Compiles `name` from the source locale and charmap unless done; false when it cannot.
  bool make(const std::string& name, const std::string& source, const std::string& charmap) {
    if (dir_.empty() || !run("command -v localedef >/dev/null 2>&1")) return false;
    if (fs::exists(dir_ / name)) return true;
    // localedef warns about what the locale does not define; only its status matters here.
    return run("localedef -c -f '" + charmap + "' -i '" + source + "' '" + (dir_ / name).string() +
               "' >/dev/null 2>&1") &&
           fs::exists(dir_ / name);
  }

  // A charmap that is ASCII under a name no conversion facility knows.
  std::string unknownCharmap() {
    const fs::path path = dir_ / "LISTLINKS-UNKNOWN";
    if (!fs::exists(path) &&
        !run("{ gzip -dc /usr/share/i18n/charmaps/ANSI_X3.4-1968.gz 2>/dev/null || "
             "cat /usr/share/i18n/charmaps/ANSI_X3.4-1968; } | sed "
             "'s/^<code_set_name>.*/<code_set_name> LISTLINKS-UNKNOWN/; /^% alias/d' > '" +
             path.string() + "'")) {
      return "";
    }
    return path.string();
  }

  std::vector<std::string> env(const std::string& name) const {
    return {"LOCPATH=" + dir_.string(), "LC_ALL=" + name};
  }

 private:
  LocaleDirectory() {
    char templ[] = "/tmp/listlinks-locales-XXXXXX";
    if (::mkdtemp(templ) != nullptr) dir_ = templ;
  }
  fs::path dir_;
};

struct LocaleCase {
  const char* name;
  std::string input;
  int status;
  std::string out;
  std::string err;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const testing::TestParamInfo<LocaleCase>& info) { return info.param.name; }

// One fixture per locale; each builds its locale once.
template <const char* Name, const char* Source, const char* Charmap>
class LocaleTest : public testing::TestWithParam<LocaleCase> {
 public:
  static void SetUpTestSuite() { made_ = LocaleDirectory::instance().make(Name, Source, Charmap); }

 protected:
  void check() {
    if (!made_) GTEST_SKIP() << "localedef missing or failed: cannot build " << Name;
    test::Run r = listlinks(GetParam().input);
    r.env = LocaleDirectory::instance().env(Name);
    const Outcome o = runProgram(r);
    EXPECT_EQ(o.exitCode(), GetParam().status) << o.describe();
    EXPECT_EQ(o.out, GetParam().out) << o.describe();
    EXPECT_EQ(o.err, GetParam().err) << o.describe();
  }

 private:
  static inline bool made_ = false;
};

constexpr char kLatin1[] = "en_US.ISO-8859-1";
constexpr char kEnUs[] = "en_US";
constexpr char kLatin1Map[] = "ISO-8859-1";
constexpr char kEucJp[] = "ja_JP.EUC-JP";
constexpr char kJaJp[] = "ja_JP";
constexpr char kEucJpMap[] = "EUC-JP";

using Latin1Test = LocaleTest<kLatin1, kEnUs, kLatin1Map>;
using EucJpTest = LocaleTest<kEucJp, kJaJp, kEucJpMap>;

TEST_P(Latin1Test, DecodesAndEncodes) { check(); }
TEST_P(EucJpTest, DecodesAndEncodes) { check(); }

const LocaleCase kLatin1Cases[] = {
    // e-acute (U+00E9) sorts after z by code point, and is written back as one byte.
    {"SortsByCodePoint", "<a href=\"ca\xe9\"><a href=\"caz\"><a href=\"cae\">", 0,
     "cae\ncaz\nca\xe9\n", ""},
    {"EveryByteIsACharacter", "<a href=\"\x80\xff\">", 0, "\x80\xff\n", ""},
    {"NoLinks", "caf\xe9", 0, "No links found\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Locales, Latin1Test, testing::ValuesIn(kLatin1Cases), caseName);

const LocaleCase kEucJpCases[] = {
    // GREEK CAPITAL ALPHA (A6 A1, U+0391) before HIRAGANA SMALL A (A4 A1, U+3041): code points
    // decide, not the bytes.
    {"SortsByCodePoint", "<a href=\"\xa4\xa1\"><a href=\"\xa6\xa1\">", 0, "\xa6\xa1\n\xa4\xa1\n",
     ""},
    {"CutOffAtEnd", "<a href=\"x\">\xa4", 1, "", kInvalidInput},
    {"InvalidInMiddle", "<a href=\"x\">\xa4\x20<a href=\"y\">", 1, "", kInvalidInput},
};

INSTANTIATE_TEST_SUITE_P(Locales, EucJpTest, testing::ValuesIn(kEucJpCases), caseName);

// The C locale's character set is ASCII.
class AsciiTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(AsciiTest, DecodesAndEncodes) {
  test::Run r = listlinks(GetParam().input);
  r.env = {"LC_ALL=C"};
  const Outcome o = runProgram(r);
  EXPECT_EQ(o.exitCode(), GetParam().status) << o.describe();
  EXPECT_EQ(o.out, GetParam().out) << o.describe();
  EXPECT_EQ(o.err, GetParam().err) << o.describe();
}

const LocaleCase kAsciiCases[] = {
    {"Ascii", "<a href=\"b\"><a href=\"a\">", 0, "a\nb\n", ""},
    {"HighByteAtStart", "\x80<a href=\"a\">", 1, "", kInvalidInput},
    {"HighByteInTarget", "<a href=\"a\xc3\xa9\">", 1, "", kInvalidInput},
    {"HighByteAtEnd", "<a href=\"a\">\xff", 1, "", kInvalidInput},
};

INSTANTIATE_TEST_SUITE_P(Locales, AsciiTest, testing::ValuesIn(kAsciiCases), caseName);

class NoCodecTest : public testing::Test {
 public:
  static void SetUpTestSuite() {
    LocaleDirectory& d = LocaleDirectory::instance();
    const std::string charmap = d.unknownCharmap();
    made_ = !charmap.empty() && d.make("xx_XX.LISTLINKS-UNKNOWN", "en_US", charmap);
  }

 protected:
  static inline bool made_ = false;
};

TEST_F(NoCodecTest, UnknownCharacterSetFailsWithFixedLine) {
  if (!made_) GTEST_SKIP() << "localedef missing or failed: cannot build the unknown charset";
  test::Run r = listlinks("<a href=\"x\">");
  r.env = LocaleDirectory::instance().env("xx_XX.LISTLINKS-UNKNOWN");
  const Outcome o = runProgram(r);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "listlinks: an error occurred while another was being reported: the locale's "
            "character set is not supported; check the locale configuration (LC_ALL, LC_CTYPE, "
            "LANG)\n");
}

TEST(Latin1Diagnostic, ReadErrorIsWritten) {
  // A read error in Latin-1: the plain-ASCII line is the same bytes.
  if (!LocaleDirectory::instance().make(kLatin1, kEnUs, kLatin1Map)) GTEST_SKIP() << "no localedef";
  test::Run r = listlinks("");
  r.env = LocaleDirectory::instance().env(kLatin1);
  r.argv = {"/usr/bin/listlinks"};
  r.stdinFd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const Outcome o = runProgram(r);
  ::close(r.stdinFd);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.err, kIsADirectory);
}

}  // namespace
}  // namespace listlinks::test
