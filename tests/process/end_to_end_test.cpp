/*
 * Runs the listlinks program on whole documents and compares its exit status, standard output and
 * standard error with fixed expectations. A table drives one parameterized test, and a separate
 * test generates an input of several megabytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace listlinks::test {
namespace {

struct DocumentCase {
  const char* name;
  std::string input;
  std::string output;
};

// Keeps ctest's list readable: a case prints as its name.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class EndToEndTest : public testing::TestWithParam<DocumentCase> {};

TEST_P(EndToEndTest, ListsLinksOfDocument) {
  const DocumentCase& c = GetParam();
  const Outcome o = runProgram(listlinks(c.input));
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.out, c.output) << o.describe();
  EXPECT_EQ(o.err, "") << o.describe();
}

const DocumentCase kDocuments[] = {
    {"Empty", "", "No links found\n"},
    {"Page",
     "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
     "<p>See <a href=\"https://example.org/b\">b</a> and <a href=\"/a\">a</a>.</p>\n"
     "<p>Again <a href=\"https://example.org/b\">b</a>, <a href=\"#top\">top</a>.</p>\n"
     "</body></html>\n",
     "#top\n/a\nhttps://example.org/b\n"},
    {"StopsAtMalformedAnchor",
     "<a href=\"kept\">k</a> <a href=\"x\" class=\"c\">x</a> <a href=\"lost\">l</a>", "kept\n"},
    {"NoExactAnchors", "<A HREF=\"x\">x</A> <a href='y'>y</a>", "No links found\n"},
    {"CarriageReturnsAndLineFeeds", "<a href=\"a\r\nb\">\r\n<a href=\"a\">\r\n", "a\na\r\nb\n"},
    {"NonAscii", "<a href=\"\xc3\xa9t\xc3\xa9\"><a href=\"z\"><a href=\"\xf0\x9f\x98\x80\">",
     "z\n\xc3\xa9t\xc3\xa9\n\xf0\x9f\x98\x80\n"},
};

INSTANTIATE_TEST_SUITE_P(Documents, EndToEndTest, testing::ValuesIn(kDocuments),
                         [](const testing::TestParamInfo<DocumentCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique within the suite.
                           return std::string(info.param.name);
                         });

TEST(EndToEnd, LargeDocumentIsReadWhole) {
  std::string doc;
  // Each round adds 31 bytes, about 6.2 MB in all, while i % 3 leaves just three distinct targets.
  for (int i = 0; i < 200000; ++i)
    doc += "<p>filler text</p><a href=\"t" + std::to_string(i % 3) + "\">";
  const Outcome o = runProgram(listlinks(doc));
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.out, "t0\nt1\nt2\n");
}

}  // namespace
}  // namespace listlinks::test
