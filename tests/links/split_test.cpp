#include "links/split.h"

#include <gtest/gtest.h>

#include <string>

namespace listlinks::links {
namespace {

constexpr std::string_view kOpening = "<a href=\"";

struct SplitCase {
  const char* name;
  std::string_view pattern;
  std::string_view text;
  std::string_view before;
  std::string_view rest;
};

// Keeps ctest's list readable: a case prints as its name.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitAtFirstTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitAtFirstTest, SplitsAtLeftmostOccurrence) {
  const SplitCase& c = GetParam();
  const SplitResult r = splitAtFirst(c.pattern, c.text);
  EXPECT_EQ(r.before, c.before);
  EXPECT_EQ(r.rest, c.rest);
  // The halves are views that put the text back together.
  EXPECT_EQ(r.before.data(), c.text.data());
  EXPECT_EQ(r.before.data() + r.before.size(), r.rest.data());
  EXPECT_EQ(r.before.size() + r.rest.size(), c.text.size());
}

const SplitCase kSplitCases[] = {
    {"EmptyText", kOpening, "", "", ""},
    {"EmptyTextOneChar", ">", "", "", ""},
    {"BeginsWithPattern", kOpening, "<a href=\"x\">", "", "<a href=\"x\">"},
    {"EqualsPattern", kOpening, "<a href=\"", "", "<a href=\""},
    {"EndsWithPattern", kOpening, "text <a href=\"", "text ", "<a href=\""},
    {"OnlyFirstOccurrenceSplits", ">", "a>b>c", "a", ">b>c"},
    {"OccurrenceInsidePartialMatch", kOpening, "<a href=<a href=\"x", "<a href=", "<a href=\"x"},
    {"SingleLessThanAhead", kOpening, "<<a href=\"x", "<", "<a href=\"x"},
    {"ShorterThanPattern", kOpening, "<a hre", "<a hre", ""},
    {"SingleQuoteInPlaceOfDouble", kOpening, "<a href='", "<a href='", ""},
    {"IncompleteAtEnd", kOpening, "abc <a href", "abc <a href", ""},
    {"CapitalLetters", kOpening, "<A HREF=\"x\">", "<A HREF=\"x\">", ""},
    {"NotFoundOneChar", "\"", "no quote here", "no quote here", ""},
    {"MultiByteAhead", "\"", "\xc3\xa9\xf0\x9f\x98\x80\"z", "\xc3\xa9\xf0\x9f\x98\x80", "\"z"},
    {"PatternIsWholeTextOneChar", ">", ">", "", ">"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitAtFirstTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace listlinks::links
