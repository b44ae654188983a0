/*
 * Fixes which anchors extractLinks accepts and where it stops, by comparing its result with the
 * expected targets for short documents. Text that differs from the exact opening is passed over
 * and the search goes on. Once an opening has matched, a malformed remainder ends the whole scan,
 * and the links found before it are kept.
 */
#include "links/extract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listlinks::links {
namespace {

// The views point into string literals, which last as long as the program, so cases can be copied
// freely.
struct ExtractCase {
  const char* name;
  std::string_view text;
  std::vector<std::string_view> links;
};

// Keeps ctest's list readable: a case prints as its name.
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.name; }

class ExtractLinksTest : public testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractLinksTest, FindsTargetsInDocumentOrder) {
  const ExtractCase& c = GetParam();
  const std::vector<Link> got = extractLinks(c.text);
  // Compares number and order too, so a dropped duplicate or a sorted result fails.
  EXPECT_EQ(got, c.links);
  for (const Link link : got) {  // links are views into the input, not copies
    EXPECT_GE(link.data(), c.text.data());
    // The end may equal the end of the input but not pass it. An empty target is held to the same
    // bounds, so it can't be a view that points nowhere.
    EXPECT_LE(link.data() + link.size(), c.text.data() + c.text.size());
  }
}

// An anchor with target x is `<a href="x">`.
const ExtractCase kExtractCases[] = {
    {"EmptyText", "", {}},
    {"NoOpening", "<p>plain <b>text</b></p>", {}},
    {"ShorterThanOpening", "<a href", {}},
    {"EmptyTarget", "<a href=\"\">", {""}},
    {"DuplicatesStayInOrder",
     "<a href=\"x\">1</a> <a href=\"y\">2</a><a href=\"x\">",
     {"x", "y", "x"}},
    {"AdjacentAnchors", "<a href=\"x\"><a href=\"y\">", {"x", "y"}},
    {"CapitalsAreNoOpening", "<A HREF=\"x\"> <a href=\"y\">", {"y"}},
    {"TwoSpacesAreNoOpening", "<a  href=\"x\"> <a href=\"y\">", {"y"}},
    {"TabIsNoOpening", "<a\thref=\"x\"> <a href=\"y\">", {"y"}},
    {"SpacesAroundEquals", "<a href = \"x\"> <a href=\"y\">", {"y"}},
    {"SingleQuoteIsNoOpening", "<a href='x'> <a href=\"y\">", {"y"}},
    {"AttributeBeforeHref", "<a class=\"c\" href=\"x\"> <a href=\"y\">", {"y"}},
    {"OpeningRightAfterAnyCharacter", "x<a href=\"y\">", {"y"}},
    {"OpeningInComment", "<!-- <a href=\"c\"> -->", {"c"}},
    {"OpeningInScript", "<script>s = '<a href=\"s\">';</script>", {"s"}},
    {"OpeningInAttributeValue", "<img alt='<a href=\"v\">'>", {"v"}},
    {"SpaceAfterClosingQuoteStops", "<a href=\"a\"> <a href=\"x\" > <a href=\"b\">", {"a"}},
    {"AttributeAfterClosingQuoteStops",
     "<a href=\"a\"><a href=\"x\" id=\"i\"><a href=\"b\">",
     {"a"}},
    {"SlashBeforeTagEndStops", "<a href=\"a\"><a href=\"x\"/><a href=\"b\">", {"a"}},
    {"TagEndRightAfterOpeningStops", "<a href=\"><a href=\"b\">", {}},
    {"TagEndInsideQuotesStops", "<a href=\"a>b\"><a href=\"c\">", {}},
    {"NoClosingQuoteStops", "<a href=\"x><a href=\"y\">", {}},
    {"TwoClosingQuotesStop", "<a href=\"x\"\"><a href=\"y\">", {}},
    {"UnclosedTargetSwallowsNextAnchor", "<a href=\"x\"<a href=\"y\">", {}},
    {"WhiteSpaceKept", "<a href=\" a\tb\r\nc \">", {" a\tb\r\nc "}},
    {"LessThanAndReferenceKept", "<a href=\"a<b&amp;c\">", {"a<b&amp;c"}},
    {"MultiByteKept", "<a href=\"\xc3\xa9\xf0\x9f\x98\x80\">", {"\xc3\xa9\xf0\x9f\x98\x80"}},
    {"EndWithoutTagEndCollects", "<a href=\"a\"><a href=\"foo\"", {"a", "foo"}},
    {"EndWithTwoQuotesGivesEmpty", "<a href=\"a\"><a href=\"\"", {"a", ""}},
    {"EndWithQuotesAndMoreStops", "<a href=\"a\"><a href=\"\"x", {"a"}},
    {"EndWithQuoteAndLineFeedStops", "<a href=\"a\"><a href=\"foo\"\n", {"a"}},
    {"EndWithoutQuoteStops", "<a href=\"a\"><a href=\"foo", {"a"}},
    {"EndWithOpeningAloneStops", "<a href=\"a\"><a href=\"", {"a"}},
    {"TargetIsOpeningText", "<a href=\"<a href=\"> <a href=\"y\">", {"<a href=", "y"}},
    {"TextBeforeOpeningIgnored", "\">\" > <a href=\"x\">", {"x"}},
    {"ScanResumesAtTagEnd", "<a href=\"x\">\"<a href=\"y\">", {"x", "y"}},
};

// The name of a case becomes part of its test name, so it must be unique in the table and keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractLinksTest, testing::ValuesIn(kExtractCases),
                         [](const testing::TestParamInfo<ExtractCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace listlinks::links
