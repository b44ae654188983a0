#include "links/split.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

namespace listlinks::links {
namespace {

// The search takes the text in blocks; an occurrence may stand anywhere relative to a block, and
// the text may end anywhere. Each text is copied into a buffer of exactly its size, so a read past
// the end shows under the address sanitizer.
SplitResult splitExact(std::string_view pattern, const std::string& text,
                       std::unique_ptr<char[]>& buffer) {
  buffer = std::make_unique<char[]>(text.size());
  std::memcpy(buffer.get(), text.data(), text.size());
  return splitAtFirst(pattern, std::string_view(buffer.get(), text.size()));
}

// A filler with near misses that share the opening's first and last bytes at the right distance.
std::string nearMisses(std::size_t size) {
  constexpr std::string_view kNearMiss = "<A HREF=\"<a href='x\"";
  std::string s;
  while (s.size() < size) s.append(kNearMiss);
  s.resize(size);
  return s;
}

TEST(SplitAtFirstBlocks, FindsOpeningAtEveryOffsetAndTextLength) {
  std::unique_ptr<char[]> buffer;
  for (std::size_t size = 0; size <= 140; ++size) {
    for (std::size_t at = 0; at + kOpening.size() <= size; ++at) {
      std::string text = nearMisses(size);
      text.replace(at, kOpening.size(), kOpening);
      const std::size_t expected = std::string_view(text).find(kOpening);
      const SplitResult r = splitExact(kOpening, text, buffer);
      ASSERT_EQ(r.before.size(), expected) << "size " << size << ", opening at " << at;
      ASSERT_EQ(r.rest.size(), size - expected) << "size " << size << ", opening at " << at;
    }
  }
}

TEST(SplitAtFirstBlocks, FindsLeftmostOfTwoOccurrences) {
  std::unique_ptr<char[]> buffer;
  const std::size_t size = 120;
  for (std::size_t first = 0; first + kOpening.size() <= size; ++first) {
    for (std::size_t second = first + 1; second + kOpening.size() <= size; second += 7) {
      std::string text(size, 'x');
      text.replace(second, kOpening.size(), kOpening);
      text.replace(first, kOpening.size(), kOpening);  // may overlap the second: it wins
      const SplitResult r = splitExact(kOpening, text, buffer);
      ASSERT_EQ(r.before.size(), first) << "first " << first << ", second " << second;
    }
  }
}

TEST(SplitAtFirstBlocks, IgnoresIncompleteOpeningAtEveryTextEnd) {
  std::unique_ptr<char[]> buffer;
  const std::string_view incomplete = kOpening.substr(0, kOpening.size() - 1);
  for (std::size_t size = incomplete.size(); size <= 140; ++size) {
    std::string text = std::string(size - incomplete.size(), 'x') + std::string(incomplete);
    const SplitResult r = splitExact(kOpening, text, buffer);
    ASSERT_EQ(r.before.size(), size) << "size " << size;
    ASSERT_TRUE(r.rest.empty()) << "size " << size;
  }
}

}  // namespace
}  // namespace listlinks::links
