/*
 * Compares everything reportLinks writes to a string sink, byte for byte, with the expected
 * report. Each distinct link is written once, followed by a line feed, in ascending byte order,
 * and a fixed message replaces the list if there are no links. Small documents in a table settle
 * the format and the order, and two generated documents repeat many links to test the removal of
 * duplicates.
 */
#include "links/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/string_sink.h"

namespace listlinks::links {
namespace {

using test::StringSink;

// Inserts the targets as they are, in document order. A target with a double quote or a
// greater-than sign would make the anchor malformed and end the extraction early.
std::string anchors(std::initializer_list<std::string_view> targets) {
  std::string doc = "<html><body>\n";
  for (const std::string_view t : targets) {
    doc.append("<a href=\"").append(t).append("\">link</a>\n");
  }
  return doc + "</body></html>\n";
}

struct ReportCase {
  const char* name;
  std::string text;
  std::string output;
};

// Keeps ctest's list readable: a case prints as its name.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReportLinksTest : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportLinksTest, WritesDistinctLinksInCodePointOrder) {
  const ReportCase& c = GetParam();
  StringSink sink;
  reportLinks(c.text, sink);
  EXPECT_EQ(sink.written(), c.output);
}

// A single empty target is still a link and gives an empty line, unlike a document without links.
// Comparing UTF-8 as unsigned bytes gives code point order: U+FFFD starts with EF and comes before
// U+1F600, which starts with F0. UTF-16 units would reverse them, as D83D is below FFFD.
const ReportCase kReportCases[] = {
    {"EmptyInput", "", "No links found\n"},
    {"NoExactAnchor", "<A HREF=\"x\"> <a href='y'>", "No links found\n"},
    {"FirstAnchorMalformed", "<a href=\"x\" id=\"i\"><a href=\"y\">", "No links found\n"},
    {"OnlyEmptyTarget", anchors({""}), "\n"},
    {"EmptyTargetFirst", anchors({"b", "", "a"}), "\na\nb\n"},
    {"Deduplicated", anchors({"b", "a", "b"}), "a\nb\n"},
    {"DigitsUpperLower", anchors({"a", "B", "A", "1"}), "1\nA\nB\na\n"},
    {"NumberSignSolidusDigit", anchors({"a", "1", "/p", "#f"}), "#f\n/p\n1\na\n"},
    {"PrefixFirst", anchors({"b", "ab", "a"}), "a\nab\nb\n"},
    {"TrailingSpaceDiffers", anchors({"a ", "a"}), "a\na \n"},
    {"TrailingCarriageReturnDiffers", anchors({"a\r", "a"}), "a\na\r\n"},
    {"LineFeedSortsAsTen", anchors({"xa", "x y", "x\ny"}), "x\ny\nx y\nxa\n"},
    {"AccentedAfterZ", anchors({"\xc3\xa9", "z"}), "z\n\xc3\xa9\n"},
    {"CombiningBeforePrecomposed", anchors({"\xc3\xa9", "e\xcc\x81"}), "e\xcc\x81\n\xc3\xa9\n"},
    {"AstralAfterReplacementChar", anchors({"\xf0\x9f\x98\x80", "\xef\xbf\xbd"}),
     "\xef\xbf\xbd\n\xf0\x9f\x98\x80\n"},
    {"PrivateUseBeforeAstral", anchors({"\xf0\x90\x80\x80", "\xee\x80\x80"}),
     "\xee\x80\x80\n\xf0\x90\x80\x80\n"},
    {"CaseAndReferencesDiffer", anchors({"&amp;", "&", "A", "a"}), "&\n&amp;\nA\na\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportLinksTest, testing::ValuesIn(kReportCases),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReportLinksManyRepeats, WritesEachDistinctLinkOnce) {
  std::string doc;
  std::string expected;
  // 1000 = 27 * 37 + 1, so l0 appears 28 times and each other link 27 times.
  for (int i = 0; i < 1000; ++i) {
    doc.append("<a href=\"l").append(std::to_string(i % 37)).append("\">");
  }
  std::vector<std::string> distinct;
  for (int i = 0; i < 37; ++i) distinct.push_back(std::string("l").append(std::to_string(i)));
  // Needed because text order differs from the numeric order of the loop: l10 comes before l2.
  std::sort(distinct.begin(), distinct.end());
  for (const auto& d : distinct) expected += d + "\n";
  StringSink sink;
  reportLinks(doc, sink);
  EXPECT_EQ(sink.written(), expected);
}

// Enough distinct links to make the set grow several times, with lengths around every word
// size a hash step takes, each found twice in a scrambled order.
TEST(ReportLinksManyDistinct, WritesEachDistinctLinkOnceInOrder) {
  std::vector<std::string> targets;
  for (int i = 0; i < 5000; ++i) {
    std::string t(static_cast<std::size_t>(i % 21), 'p');
    // 7919 shares no factor with 5000, so the remainders are the numbers 0 to 4999, each once, and
    // no two targets are equal. With 0 to 20 letters in front, lengths range from 1 to 24. The
    // largest product is below 40 million and fits an int.
    t.append(std::to_string(i * 7919 % 5000));
    targets.push_back(t);
  }
  // The empty target sorts first, so the expected report begins with an empty line.
  targets.push_back("");
  std::string doc;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // 7 is prime to the 5001 targets, so each round visits every target once.
      const std::size_t k = (i * 7 + static_cast<std::size_t>(round)) % targets.size();
      doc.append("<a href=\"").append(targets[k]).append("\">");
    }
  }
  // The document is complete by now, so the list can be reordered in place to give the expected
  // output.
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  std::string expected;
  for (const std::string& t : targets) expected.append(t).push_back('\n');
  StringSink sink;
  reportLinks(doc, sink);
  EXPECT_EQ(sink.written(), expected);
}

}  // namespace
}  // namespace listlinks::links
