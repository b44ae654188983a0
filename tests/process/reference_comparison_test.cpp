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

class ReferenceComparisonTest : public testing::TestWithParam<Batch> {};

TEST_P(ReferenceComparisonTest, ProgramPrintsWhatTheReferencePrints) {
  const Batch& batch = GetParam();
  std::mt19937 random(batch.seed);
  int failures = 0;
  for (int i = 0; i < batch.documents && failures < 3; ++i) {
    const std::string document = generatedDocument(random);
    const std::string expected = reference::reportLinksUtf8(document);
    const Outcome o = runProgram(listlinks(document));
    const bool agrees = o.exitCode() == 0 && o.out == expected && o.err.empty();
    EXPECT_TRUE(agrees) << "document " << i << ": \"" << reference::escaped(document) << "\"\n"
                        << "expected: \"" << reference::escaped(expected) << "\"\n"
                        << o.describe();
    failures += agrees ? 0 : 1;
  }
}

const Batch kBatches[] = {
    {"Seed1", 1, 250}, {"Seed2", 2, 250}, {"Seed3", 3, 250}, {"Seed4", 4, 250},
    {"Seed5", 5, 250}, {"Seed6", 6, 250}, {"Seed7", 7, 250}, {"Seed8", 8, 250},
};

INSTANTIATE_TEST_SUITE_P(Batches, ReferenceComparisonTest, testing::ValuesIn(kBatches),
                         [](const testing::TestParamInfo<Batch>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace listlinks::test
