#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/reference/documents.h"
#include "tests/reference/reference_scan.h"
#include "tests/support/run_program.h"

namespace listlinks::test {
namespace {

// One batch of generated documents; each batch is its own test so they run in parallel.
struct Batch {
  const char* name;
  std::uint32_t seed;
  int documents;
  bool damaged = false;  // each document carries an ill-formed UTF-8 sequence
};

// Keeps ctest's list readable: a case prints as its name.
void PrintTo(const Batch& b, std::ostream* os) { *os << b.name; }

// A small document: mostly scanner tokens, where anchors form; sometimes random bytes with the
// ill-formed ones left out.
std::string generatedDocument(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> length(0, 48);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> bytes(length(random));
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(random));
  return random() % 4 != 0 ? reference::tokenDocument(bytes) : reference::wellFormedFrom(bytes);
}

// `document` with one ill-formed UTF-8 sequence put in at a place the generator picks; it may cut
// a character of the document, which the reference also sees.
std::string damaged(std::string document, std::mt19937& random) {
  static const std::string kDamage[] = {
      "\x80",
      "\xbf",
      "\xff",
      "\xfe",
      "\xc0\xbc",
      "\xc1\xbf",
      "\xc3\x28",
      "\xe0\x80\xaf",
      "\xed\xa0\x80",
      "\xed\xbf\xbf",
      "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80",
      "\xf8\x88\x80\x80\x80",
      "\xe2\x82",
      "\xf0\x9f\x98",
  };
  const std::string& damage = kDamage[random() % std::size(kDamage)];
  // Now and then at the very end, where a cut-off sequence is the only fault.
  const std::size_t at = random() % 4 == 0 ? document.size() : random() % (document.size() + 1);
  return document.insert(at, damage);
}

const std::string kInvalidInput =
    "listlinks: error reading standard input: invalid byte sequence for the locale's character "
    "set\n";

class ReferenceComparisonTest : public testing::TestWithParam<Batch> {};

TEST_P(ReferenceComparisonTest, ProgramPrintsWhatTheReferencePrints) {
  const Batch& batch = GetParam();
  std::mt19937 random(batch.seed);
  int failures = 0;
  for (int i = 0; i < batch.documents && failures < 3; ++i) {
    std::string document = generatedDocument(random);
    if (batch.damaged) document = damaged(std::move(document), random);
    // An ill-formed document fails as a whole, wherever the bad bytes are.
    const bool wellFormed = !reference::decodeUtf8(document).badOffset;
    const std::string expected = wellFormed ? reference::reportLinksUtf8(document) : "";
    test::Run run = listlinks(document);
    run.env = {"LC_ALL=C.UTF-8"};
    const Outcome o = runProgram(run);
    const bool agrees = wellFormed ? o.exitCode() == 0 && o.out == expected && o.err.empty()
                                   : o.exitCode() == 1 && o.out.empty() && o.err == kInvalidInput;
    EXPECT_TRUE(agrees) << "document " << i << ": \"" << reference::escaped(document) << "\"\n"
                        << (wellFormed ? "expected: \"" + reference::escaped(expected) + "\""
                                       : std::string("expected: status 1 and the diagnostic"))
                        << "\n"
                        << o.describe();
    failures += agrees ? 0 : 1;
  }
}

const Batch kBatches[] = {
    {"Seed1", 1, 250},
    {"Seed2", 2, 250},
    {"Seed3", 3, 250},
    {"Seed4", 4, 250},
    {"Seed5", 5, 250},
    {"Seed6", 6, 250},
    {"Seed7", 7, 250},
    {"Seed8", 8, 250},
    {"Damaged1", 101, 250, true},
    {"Damaged2", 102, 250, true},
    {"Damaged3", 103, 250, true},
    {"Damaged4", 104, 250, true},
};

INSTANTIATE_TEST_SUITE_P(Batches, ReferenceComparisonTest, testing::ValuesIn(kBatches),
                         [](const testing::TestParamInfo<Batch>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace listlinks::test
