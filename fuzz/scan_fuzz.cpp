// The fast splitter, scanner and report against the literal reference, on well-formed UTF-8
// documents made from the fuzzer's bytes. Any disagreement aborts with both answers.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "links/extract.h"
#include "links/line_sink.h"
#include "links/report.h"
#include "links/split.h"
#include "tests/reference/documents.h"
#include "tests/reference/reference_scan.h"
#include "tests/support/string_sink.h"

namespace {

using listlinks::reference::encodeUtf8;
using listlinks::reference::escaped;
using listlinks::test::StringSink;

// Aborting, rather than returning, makes the driver stop on this input instead of going on to the
// next.
[[noreturn]] void disagree(const char* what, std::string_view text, const std::string& expected,
                           const std::string& got) {
  std::fprintf(stderr,
               "scan_fuzz: %s disagrees with the reference\n"
               "  input:    \"%s\"\n  expected: %s\n  got:      %s\n",
               what, escaped(text).c_str(), expected.c_str(), got.c_str());
  std::abort();
}

// The quotes keep an empty string visible in a report.
std::string quoted(std::string_view s) {
  std::string q = "\"";
  q += escaped(s);
  q += '"';
  return q;
}

// A template because expected answers are owned strings while those under test are views. The size
// test holds back the separator while only the brace is there: two items give {"a", "b"}.
template <typename Strings>
std::string listed(const Strings& strings) {
  std::string out = "{";
  for (const auto& s : strings) {
    if (out.size() > 1) out += ", ";
    out += quoted(s);
  }
  return out + "}";
}

// Compares addresses, not contents: an equal copy held elsewhere does not count. An empty part at
// the very end of `whole` does.
bool within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// The reference works on code points and the splitter on bytes, so the reference's halves are
// encoded back to UTF-8 before comparing.
void checkSplits(std::string_view text, std::u32string_view decoded) {
  constexpr std::string_view kPatterns[] = {"<a href=\"", ">", "\""};
  for (const std::string_view pattern : kPatterns) {
    const auto [before, rest] = listlinks::links::splitAtFirst(pattern, text);
    const auto expected = listlinks::reference::splitAtFirst(
        listlinks::reference::decodeUtf8(pattern).text, {{}, decoded});
    const std::string expectedBefore = encodeUtf8(expected.first);
    const std::string expectedRest = encodeUtf8(expected.second);
    const std::string what = "splitAtFirst at " + quoted(pattern);
    if (before != expectedBefore || rest != expectedRest) {
      disagree(what.c_str(), text, listed(std::vector{expectedBefore, expectedRest}),
               listed(std::vector{before, rest}));
    }
    // Equal contents don't show that the halves are views, so the pointers are checked too. `rest`
    // must begin where `before` ends even when it is empty: if the pattern is absent from a 2-byte
    // text, `rest` must point at text.data() + 2, not at null.
    if (before.data() != text.data() || rest.data() != text.data() + before.size()) {
      disagree((what + " (halves are not views that rebuild the text)").c_str(), text, "", "");
    }
  }
}

void checkLinks(std::string_view text, std::u32string_view decoded) {
  const std::vector<std::string_view> got = listlinks::links::extractLinks(text);
  std::vector<std::string> expected;
  for (const std::u32string& link : listlinks::reference::extractLinks(decoded)) {
    expected.push_back(encodeUtf8(link));
  }
  // The four-iterator form also fails on different lengths, so a missing or surplus link is
  // caught, as is a wrong order.
  if (!std::equal(got.begin(), got.end(), expected.begin(), expected.end())) {
    disagree("extractLinks", text, listed(expected), listed(got));
  }
  // Equal text could still come from a copy, so each link must also lie inside the input's own
  // memory.
  for (const std::string_view link : got) {
    if (!within(link, text)) {
      disagree("extractLinks (a link is not a view into the input)", text, listed(expected),
               listed(got));
    }
  }
}

// Compares the whole output as one string, so line order, line ends and whatever is written when
// there are no links must match the reference exactly.
void checkReport(std::string_view text, std::u32string_view decoded) {
  StringSink sink;
  listlinks::links::reportLinks(text, sink);
  const std::string expected = encodeUtf8(listlinks::reference::reportLinks(decoded));
  if (sink.written() != expected) {
    disagree("reportLinks", text, quoted(expected), quoted(sink.written()));
  }
}

}  // namespace

// The raw bytes are first turned into a document, and both sides then work from that same text.
// `text` and `decoded` stay alive through the three checks, which only hold views into them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = listlinks::reference::documentFrom({data, size});
  const listlinks::reference::DecodedText decoded = listlinks::reference::decodeUtf8(text);
  // Checked first because the comparisons below mean something only if `decoded` stands for the
  // whole of `text`. A bad offset here points to the generator or the reference decoder, not to
  // the code being compared.
  if (decoded.badOffset) {
    disagree("the document generator (ill-formed UTF-8)", text, "", "");
  }
  checkSplits(text, decoded.text);
  checkLinks(text, decoded.text);
  checkReport(text, decoded.text);
  return 0;
}
