// Reading, writing and the diagnostic line, in a UTF-8 locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace listlinks::test {
namespace {

// utf8Run assigns this over run.env, replacing whatever listlinks() had put there.
const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8"};

// The tests compare standard error whole, so this one line must serve every kind of bad sequence
// at every position; adding an offset or a second line to the message fails each case.
const std::string kInvalidInput =
    "listlinks: error reading standard input: invalid byte sequence for the locale's character "
    "set\n";

// Tests adjust the returned Run before starting it: they swap in descriptors, close streams or
// replace argv. Cases whose input comes from elsewhere pass an empty string.
Run utf8Run(std::string input) {
  test::Run run = listlinks(std::move(input));
  run.env = kUtf8;
  return run;
}

// A report of `lines` distinct links, far more than one output block.

struct BytesCase {
  // Used as the gtest parameter name, so it must be nonempty, unique within its array and made of
  // letters, digits and underscores.
  const char* name;
  std::string input;
};

// gtest finds this by argument-dependent lookup. Without it a failing case would be printed as a
// dump of the struct's bytes.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const testing::TestParamInfo<BytesCase>& info) { return info.param.name; }

class InvalidUtf8Test : public testing::TestWithParam<BytesCase> {};

// Several cases put complete anchors ahead of the bad bytes, and standard output must still be
// empty: links found before an error are not reported.
TEST_P(InvalidUtf8Test, FailsWithoutOutput) {
  const Outcome o = runProgram(utf8Run(GetParam().input));
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.out, "") << o.describe();
  EXPECT_EQ(o.err, kInvalidInput) << o.describe();
}

// Two valid links of 30 bytes together. This and kLong must stay above kInvalid, because objects
// in one source file are initialized in order of definition and kInvalid is built from both.
const std::string kAnchors = "<a href=\"b\"> text <a href=\"a\">";
// Past the first read, so the bad bytes arrive in a later buffer.
const std::string kLong = std::string(300000, 'x');

// Each kind of error breaks a different rule: 28 is no continuation byte after C3, C0 BC would be
// a two-byte "<", ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000. The cut-off cases
// end inside a sequence, which shows only once the input ends. In InvalidFarIntoInput the bad pair
// starts at offset 300030.
const BytesCase kInvalid[] = {
    {"NotAContinuationAtStart", "\xc3\x28" + kAnchors},
    {"NotAContinuationInMiddle", kAnchors + "\xc3\x28" + kAnchors},
    {"NotAContinuationAtEnd", kAnchors + "\xc3\x28"},
    {"OverlongLessThanAtStart", "\xc0\xbc" + kAnchors},
    {"OverlongLessThanInMiddle", kAnchors + "\xc0\xbc" + kAnchors},
    {"OverlongLessThanAtEnd", kAnchors + "\xc0\xbc"},
    {"SurrogateAtStart", "\xed\xa0\x80" + kAnchors},
    {"SurrogateInMiddle", kAnchors + "\xed\xa0\x80" + kAnchors},
    {"SurrogateAtEnd", kAnchors + "\xed\xa0\x80"},
    {"AboveMaximumAtStart", "\xf4\x90\x80\x80" + kAnchors},
    {"AboveMaximumInMiddle", kAnchors + "\xf4\x90\x80\x80" + kAnchors},
    {"AboveMaximumAtEnd", kAnchors + "\xf4\x90\x80\x80"},
    {"CutOffAtEnd", kAnchors + "\xe2\x82"},
    {"CutOffFourByteAtEnd", kAnchors + "\xf0\x9f\x98"},
    {"LoneContinuationInTarget", "<a href=\"x\x80y\">"},
    {"InvalidFarIntoInput", kAnchors + kLong + "\xc3\x28" + kLong},
    {"CutOffAtEndOfLongInput", kAnchors + kLong + "\xf0\x9f"},
};

INSTANTIATE_TEST_SUITE_P(Streams, InvalidUtf8Test, testing::ValuesIn(kInvalid), caseName);

struct DocumentCase {
  const char* name;
  std::string input;
  // The exact bytes expected on standard output, in sorted order rather than document order.
  std::string output;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class Utf8DocumentTest : public testing::TestWithParam<DocumentCase> {};

TEST_P(Utf8DocumentTest, ListsLinks) {
  const Outcome o = runProgram(utf8Run(GetParam().input));
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.out, GetParam().output) << o.describe();
  EXPECT_EQ(o.err, "") << o.describe();
}

// The opening takes 9 bytes, so characters start at offsets 9, 13, 17 and so on. A read ending at
// a multiple of 4 therefore splits one: at 65536, the character starting at 65533 has three bytes
// before the boundary and one after it.
std::string charactersAcrossReads() {
  // Four-byte characters at every offset modulo 4, so some straddle each read boundary.
  std::string doc = "<a href=\"";
  for (int i = 0; i < 100000; ++i) doc += "\xf0\x9f\x98\x80";
  return doc + "\">";
}

// A leading byte order mark is ordinary text before the first anchor, while one inside a target
// comes back byte for byte. EF BF BD sorts before F4 8F BF BF. For CharactersAcrossReads,
// substr(9, 400000) skips the opening and takes 100000 characters of 4 bytes, leaving off the
// closing quote and bracket.
const DocumentCase kDocuments[] = {
    {"ByteOrderMarkAtStartIsText", "\xef\xbb\xbf<a href=\"b\"><a href=\"a\">", "a\nb\n"},
    {"ByteOrderMarkInTargetWrittenBack", "<a href=\"x\xef\xbb\xbfy\">", "x\xef\xbb\xbfy\n"},
    {"LargestCharacters", "<a href=\"\xf4\x8f\xbf\xbf\"><a href=\"\xef\xbf\xbd\">",
     "\xef\xbf\xbd\n\xf4\x8f\xbf\xbf\n"},
    {"CharactersAcrossReads", charactersAcrossReads(),
     charactersAcrossReads().substr(9, 400000) + "\n"},
};

INSTANTIATE_TEST_SUITE_P(Streams, Utf8DocumentTest, testing::ValuesIn(kDocuments),
                         [](const testing::TestParamInfo<DocumentCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(StandardInput, RegularFileIsReadWhole) {
  char path[] = "/tmp/listlinks-input-XXXXXX";
  // mkstemp writes the final name into path, which is why path is a writable array. Unlinking at
  // once leaves the file reachable only through fd, so nothing stays in /tmp even when a later
  // assertion returns early.
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  const std::string doc = manyLinks(20000);
  // A short write stops the test here instead of showing up later as missing links.
  ASSERT_EQ(::write(fd, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
  // The file offset is shared with the program that inherits the descriptor. Left at the end after
  // the write, it would make the input look empty.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  test::Run run = utf8Run("");
  run.stdinFd = fd;
  const Outcome o = runProgram(run);
  ::close(fd);
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, manyLinksReport(20000));
}

TEST(StandardInput, DirectoryIsAReadError) {
  // Opening a directory read-only succeeds; it is the read that fails, with EISDIR, which takes
  // the program down its read-error path.
  const int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  test::Run run = utf8Run("");
  run.stdinFd = dir;
  const Outcome o = runProgram(run);
  ::close(dir);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "listlinks: error reading standard input: Is a directory (EISDIR)\n");
}

// With standard error closed the diagnostic is lost, and the status says what happened.
TEST(StandardInput, ReadErrorWithStandardErrorClosedKeepsStatus) {
  const int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  test::Run run = utf8Run("");
  run.stdinFd = dir;
  run.closeStderr = true;
  const Outcome o = runProgram(run);
  ::close(dir);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  // The diagnostic must not turn up on standard output in place of the closed stream.
  EXPECT_EQ(o.out, "");
}

TEST(StandardInput, ClosedIsAReadError) {
  test::Run run = utf8Run("");
  // Reading a closed descriptor fails with EBADF, and that must not be mistaken for an empty
  // input.
  run.closeStdin = true;
  const Outcome o = runProgram(run);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "listlinks: error reading standard input: Bad file descriptor (EBADF)\n");
}

const std::string kDeviceFull =
    "listlinks: error writing standard output: No space left on device (ENOSPC)\n";

// The parameter is the number of links in the input.
class FullDeviceTest : public testing::TestWithParam<int> {};

// Whether the failure comes during the run or at the final flush, it is reported.
TEST_P(FullDeviceTest, WriteFailureIsReported) {
  // On Linux this device opens normally and fails each write with ENOSPC, so the error can appear
  // only once output is written.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  test::Run run = utf8Run(manyLinks(GetParam()));
  run.stdoutFd = full;
  const Outcome o = runProgram(run);
  ::close(full);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.err, kDeviceFull);
}

// Every value other than 1 is named LargeOutput. A third value needs a name of its own, since
// gtest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Streams, FullDeviceTest, testing::Values(1, 100000),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("SmallOutput")
                                                  : std::string("LargeOutput");
                         });

TEST(StandardOutput, ClosedIsAWriteError) {
  test::Run run = utf8Run("<a href=\"x\">");
  run.closeStdout = true;
  const Outcome o = runProgram(run);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.err, "listlinks: error writing standard output: Bad file descriptor (EBADF)\n");
}

// Reads standard output up to its first line feed, then closes it, as `head -n 1` does.
std::string readFirstLineAndClose(int& fd) {
  // Ends at a line feed, at end of file or on a read error; in the last two cases the line comes
  // back without its line feed. fd is set to -1 so that the caller does not keep a closed number.
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  ::close(fd);
  fd = -1;
  return line;
}

TEST(StandardOutput, ReaderGoneDuringRunIsQuiet) {
  int pipeFds[2];
  // O_CLOEXEC keeps the read end out of the program. If the program held a copy, the pipe would
  // still have a reader and its writes would never fail with EPIPE.
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  test::Run run = utf8Run("");
  run.stdoutFd = pipeFds[1];
  // The parent's write end is closed right after the start. If it stayed open, reading would block
  // forever should the program exit without writing a line.
  Process p(run);
  ::close(pipeFds[1]);
  // The report is sorted, so it cannot start before the input ends: all input is sent and closed
  // before anything is read. Its 100000 lines exceed a pipe's default 64 KiB, so the program is
  // still writing when the reader goes away.
  p.writeInput(manyLinks(100000));
  p.closeInput();
  // The first line of the large report equals the whole report for a single link.
  EXPECT_EQ(readFirstLineAndClose(pipeFds[0]), manyLinksReport(1));
  const Outcome o = p.finish();
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.err, "");
}

TEST(StandardOutput, ReaderGoneBeforeFinalFlushIsQuiet) {
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  test::Run run = utf8Run("");
  run.stdoutFd = pipeFds[1];
  Process p(run);
  ::close(pipeFds[1]);
  // The input is not closed yet, so the program is still waiting for its end when the read end
  // disappears.
  p.writeInput("<a href=\"x\">");
  // Gone before anything is written: the only write is the final flush's.
  ::close(pipeFds[0]);
  const Outcome o = p.finish();
  EXPECT_EQ(o.exitCode(), 0) << o.describe();
  EXPECT_EQ(o.err, "");
}

struct InvocationCase {
  const char* name;
  std::vector<std::string> argv;
  // What stands before ": error"; when empty, the diagnostic starts with the colon.
  std::string prefix;
};

void PrintTo(const InvocationCase& c, std::ostream* os) { *os << c.name; }

class InvocationNameTest : public testing::TestWithParam<InvocationCase> {};

TEST_P(InvocationNameTest, BeginsTheDiagnostic) {
  test::Run run = utf8Run("");
  run.argv = GetParam().argv;
  // Closing standard input is merely a simple way to force a diagnostic.
  run.closeStdin = true;
  const Outcome o = runProgram(run);
  EXPECT_EQ(o.exitCode(), 1) << o.describe();
  EXPECT_EQ(o.err,
            GetParam().prefix + ": error reading standard input: Bad file descriptor (EBADF)\n");
}

// The name is whatever follows the last slash, so "a/" gives an empty one, as does an empty argv.
// FF and FE never occur in UTF-8, yet they must be written unchanged even in this locale.
const InvocationCase kInvocations[] = {
    {"ThroughDirectories", {"a/b/name"}, "name"},
    {"WithoutDirectory", {"name"}, "name"},
    {"EndingInSlash", {"a/"}, ""},
    {"NoArguments", {}, ""},
    {"BytesAsGiven", {"dir/n\xff\xfe"}, "n\xff\xfe"},
};

INSTANTIATE_TEST_SUITE_P(Streams, InvocationNameTest, testing::ValuesIn(kInvocations),
                         [](const testing::TestParamInfo<InvocationCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace listlinks::test
