/*
 * Checks the wording of error messages and the line that carries them. Tables cover the program
 * name taken from the arguments and the description of stream failures, while memory failures and
 * the finished line have tests of their own. A small ASCII codec stands in for the locale's codec,
 * to show what becomes of characters it cannot write.
 */
#include "app/diagnostic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace listlinks::app {
namespace {

struct NameCase {
  const char* name;
  // Holds the arguments without the closing null pointer, which the test adds.
  std::vector<const char*> argv;
  std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class InvocationNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(InvocationNameTest, IsLastPathComponent) {
  // A copy, because the parameter is const and the null pointer has to be appended.
  std::vector<const char*> argv = GetParam().argv;
  // Taken before the null pointer is added, so that argc does not count it, just as main receives
  // its arguments.
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  EXPECT_EQ(invocationName(argc, argv.data()), GetParam().expected);
}

// The name is what follows the last slash of the first argument, so "a/b/" gives an empty name. An
// argument list with no entries, where argc is 0, gives an empty name too.
const NameCase kNames[] = {
    {"Plain", {"listlinks"}, "listlinks"},
    {"Relative", {"a/b/name"}, "name"},
    {"Absolute", {"/usr/bin/listlinks"}, "listlinks"},
    {"TrailingSlash", {"a/b/"}, ""},
    {"OnlySlash", {"/"}, ""},
    {"Empty", {""}, ""},
    {"NoArguments", {}, ""},
    {"OnlyFirstArgumentCounts", {"x/first", "y/second"}, "first"},
};

INSTANTIATE_TEST_SUITE_P(Diagnostic, InvocationNameTest, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.name);
                         });

struct DescriptionCase {
  const char* name;
  StreamError error;
  std::string expected;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }

class DescribeTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(DescribeTest, NamesStreamOperationAndCause) {
  EXPECT_EQ(describe(GetParam().error), GetParam().expected);
}

// A system cause adds the errno's text and its symbol in parentheses; 9999 has no symbol, so the
// parentheses are left out. The encoding causes have fixed wording and need no errno. NoCodec
// names neither the stream nor the operation, although both are set.
const DescriptionCase kDescriptions[] = {
    {"ReadError",
     {Stream::standardInput, Operation::reading, Cause::system, EISDIR},
     "error reading standard input: Is a directory (EISDIR)"},
    {"WriteError",
     {Stream::standardOutput, Operation::writing, Cause::system, EIO},
     "error writing standard output: Input/output error (EIO)"},
    {"UnknownErrno",
     {Stream::standardOutput, Operation::writing, Cause::system, 9999},
     "error writing standard output: Unknown error 9999"},
    {"InvalidSequence",
     {Stream::standardInput, Operation::reading, Cause::invalidSequence},
     "error reading standard input: invalid byte sequence for the locale's character set"},
    {"Unencodable",
     {Stream::standardOutput, Operation::writing, Cause::unencodable},
     "error writing standard output: character not representable in the locale's character set"},
    {"NoCodec",
     {Stream::standardInput, Operation::reading, Cause::noCodec},
     "an error occurred while another was being reported: the locale's character set is not "
     "supported; check the locale configuration (LC_ALL, LC_CTYPE, LANG)"},
};

INSTANTIATE_TEST_SUITE_P(Diagnostic, DescribeTest, testing::ValuesIn(kDescriptions),
                         [](const testing::TestParamInfo<DescriptionCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(DescribeMemory, NamesSizeAndPurpose) {
  // Compares the characters; EXPECT_EQ on C strings would compare addresses. The size is 2^30 + 1,
  // printed in full and not rounded to a larger unit.
  EXPECT_STREQ(describe(MemoryExhausted(1073741825, "the input text")).text,
               "memory exhausted (allocating 1073741825 bytes for the input text)");
  EXPECT_STREQ(describe(MemoryExhausted(64)).text, "memory exhausted (allocating 64 bytes)");
  // A bare std::bad_alloc carries no size: no made-up one.
  EXPECT_STREQ(describe(MemoryExhausted(0)).text, "memory exhausted");
}

// Encodes ASCII only, failing at the first other character, as an ASCII locale would.
class AsciiOnly final : public Codec {
 public:
  CodingResult decode(std::string_view, bool, std::string&) override { return {}; }
  CodingResult encode(std::string_view text, std::string& out) override {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // The cast matters where char is signed: C3 would be negative there and slip through as not
      // above 7F. Whatever precedes the offset is already in out.
      if (static_cast<unsigned char>(text[i]) > 0x7F) return {CodingError::unencodable, i};
      out += text[i];
    }
    return {};
  }
};

TEST(DiagnosticLine, NameBytesAsGivenRestEncoded) {
  AsciiOnly ascii;
  // The name keeps its "é" although the codec cannot encode it. In the message "é" and "€" are
  // dropped with all their bytes and encoding carries on behind them, so the space and the "!"
  // survive: "caf !".
  EXPECT_EQ(diagnosticLine("n\xc3\xa9", "caf\xc3\xa9 \xe2\x82\xac!", &ascii), "n\xc3\xa9: caf !\n");
}

TEST(DiagnosticLine, PlainBytesWithoutCodec) {
  // A null codec is allowed and leaves the message bytes as they are. An empty name still leaves
  // the colon and space in front.
  EXPECT_EQ(diagnosticLine("", "no codec", nullptr), ": no codec\n");
}

}  // namespace
}  // namespace listlinks::app
