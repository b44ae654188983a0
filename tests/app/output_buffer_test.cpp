#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/codec.h"
#include "app/failure.h"
#include "app/output.h"

namespace listlinks::app {
namespace {

// What the stand-in write does, call by call; past the end of the script every call succeeds.
struct Step {
  int error = 0;          // fail with this errno
  std::size_t limit = 0;  // else take at most this many bytes (0: all)
};

std::vector<Step> script;
std::size_t callCount = 0;
std::string written;

ssize_t scriptedWrite(int, const void* data, std::size_t size) {
  const Step step = callCount < script.size() ? script[callCount] : Step{};
  ++callCount;
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  const std::size_t n = step.limit != 0 && step.limit < size ? step.limit : size;
  written.append(static_cast<const char*>(data), n);
  return static_cast<ssize_t>(n);
}

class OutputBufferTest : public testing::Test {
 protected:
  void SetUp() override {
    script.clear();
    callCount = 0;
    written.clear();
  }
  OutputBuffer buffer_{1, 8, scriptedWrite};
};

TEST_F(OutputBufferTest, HoldsUntilFull) {
  buffer_.append("abc");
  buffer_.append("def");
  EXPECT_EQ(written, "");
  buffer_.append("ghi");  // 9 bytes would not fit in 8
  EXPECT_EQ(written, "abcdef");
  buffer_.flush();
  EXPECT_EQ(written, "abcdefghi");
  EXPECT_EQ(callCount, 2u);
}

TEST_F(OutputBufferTest, LargePieceGoesStraightThroughInOrder) {
  buffer_.append("ab");
  buffer_.append("0123456789");
  EXPECT_EQ(written, "ab0123456789");
}

TEST_F(OutputBufferTest, ResumesShortWritesAndRetriesEintr) {
  script = {{0, 1}, {EINTR, 0}, {0, 2}, {EINTR, 0}};
  buffer_.append("abcdef");
  buffer_.flush();
  EXPECT_EQ(written, "abcdef");
  EXPECT_EQ(buffer_.failure(), 0);
}

class WriteFailureTest : public OutputBufferTest, public testing::WithParamInterface<int> {};

TEST_P(WriteFailureTest, ThrowsOnceThenDropsEverything) {
  script = {{0, 2}, {GetParam(), 0}};
  buffer_.append("abcdef");
  try {
    buffer_.flush();
    FAIL() << "no exception";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.stream, Stream::standardOutput);
    EXPECT_EQ(e.operation, Operation::writing);
    EXPECT_EQ(e.cause, Cause::system);
    EXPECT_EQ(e.errnum, GetParam());
  }
  EXPECT_EQ(buffer_.failure(), GetParam());
  buffer_.append("more than eight bytes");
  buffer_.flush();
  EXPECT_EQ(written, "ab");
  EXPECT_EQ(callCount, 2u);
}

INSTANTIATE_TEST_SUITE_P(OutputBuffer, WriteFailureTest, testing::Values(EPIPE, ENOSPC, EIO, EBADF),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(strerrorname_np(info.param));
                         });

TEST_F(OutputBufferTest, WriteTakingNothingIsFullDevice) {
  // A limit of 0 in a script means "all", so a zero-byte write needs a function of its own.
  OutputBuffer zero(1, 8, [](int, const void*, std::size_t) -> ssize_t { return 0; });
  zero.append("x");
  EXPECT_THROW(zero.flush(), StreamError);
  EXPECT_EQ(zero.failure(), ENOSPC);
}

// A facility that knows no character set, so the choice falls to the built-in codecs.
class NoFacility final : public ConversionFacility {
 public:
  std::unique_ptr<Codec> open(const std::string&) override { return nullptr; }
};

// A character the locale cannot encode ends the run; the lines before it still go out.
TEST_F(OutputBufferTest, UnencodableLineFailsAfterEarlierLines) {
  NoFacility facility;
  const std::unique_ptr<Codec> ascii = chooseCodec("ANSI_X3.4-1968", facility);
  ASSERT_NE(ascii, nullptr);
  StandardOutput out(1, *ascii, scriptedWrite);
  out.writeLine("a");
  out.writeLine("b");
  try {
    out.writeLine("\xc3\xa9");
    FAIL() << "no encoding failure";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.stream, Stream::standardOutput);
    EXPECT_EQ(e.operation, Operation::writing);
    EXPECT_EQ(e.cause, Cause::unencodable);
  }
  out.flushQuietly();
  EXPECT_EQ(written, "a\nb\n");
}

}  // namespace
}  // namespace listlinks::app
