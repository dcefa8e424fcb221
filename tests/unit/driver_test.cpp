// The main program run in a child process with its system-call seam set, for
// the cases a real file cannot produce on demand: a read that fails in the
// middle of the input, writes that come up short, and a block loop that runs
// through its bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "block_builder.h"
#include "driver/program.h"
#include "expected_output.h"
#include "platform/calls.h"
#include "run_prefscan.h"
#include "shared/blockdata.h"

namespace prefscan {
namespace {

using testing::BlockBuilder;
using testing::Child;
using testing::ChildResult;
using testing::ChildSetup;
using testing::kListedLine;
using testing::kListingHeader;
using testing::listed_block;
using testing::ScratchDir;

// Runs prefscan_main on `input` in a forked child inside `dir` after
// `prepare`.
ChildResult run_in_child(const ScratchDir& dir, const std::string& input,
                         const std::function<void()>& prepare) {
  ChildSetup setup;
  setup.cwd = dir.path();
  return Child::call(
             [&] {
               prepare();
               std::string name = input;
               char* argv[] = {const_cast<char*>("prefscan"), name.data(), nullptr};
               return prefscan_main(2, argv);
             },
             setup)
      .wait();
}

// Reads of the input come in odd-sized pieces, like those of a pipe, and
// the fourth one fails: 3 x (7 blocks + 100 bytes) arrive first, which is
// 21 whole blocks and part of the 22nd.
constexpr std::size_t kPiece = 7 * 4096 + 100;
int read_calls = 0;
ssize_t fourth_read_fails(int fd, void* buffer, size_t size) {
  if (fd <= STDERR_FILENO) return ::read(fd, buffer, size);
  if (++read_calls == 4) {
    errno = EIO;
    return -1;
  }
  return ::read(fd, buffer, size < kPiece ? size : kPiece);
}

TEST(Driver, FailedReadInTheMiddleEndsTheRunAfterTheBlocksBeforeIt) {
  ScratchDir dir;
  std::string input;
  for (int i = 0; i < 70; ++i) input += listed_block();
  dir.write("in.dat", input);
  const ChildResult r = run_in_child(dir, "in.dat", [] { sys.read = fourth_read_fails; });
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("run-time error F6500: READ(in.dat)\r\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("rec #      21"), std::string::npos);
  EXPECT_EQ(r.out.find("rec #      22"), std::string::npos);
  EXPECT_EQ(r.out.find("Stop"), std::string::npos);
  std::string listing = kListingHeader;
  for (int i = 0; i < 21; ++i) listing += kListedLine;
  EXPECT_EQ(dir.read("preflist.g"), listing);
}

ssize_t three_bytes_at_a_time(int fd, const void* buffer, size_t size) {
  return ::write(fd, buffer, size < 3 ? size : 3);
}

TEST(Driver, ShortWritesAreCompleted) {
  ScratchDir dir;
  std::string input;
  for (int i = 0; i < 50; ++i)
    input += BlockBuilder::type9({0, 4, 0, 6, 0, 2, 3, 5, 9, 0, 1}).str();
  dir.write("in.dat", input);
  const ChildResult r = run_in_child(dir, "in.dat", [] { sys.write = three_bytes_at_a_time; });
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::string listing = kListingHeader;
  for (int i = 0; i < 50; ++i) listing += "2004.02.29 ( 60) 23:59:01\r\n";
  EXPECT_EQ(dir.read("preflist.g"), listing);
  const std::string end = "01\r\r\nStop - Program terminated.\r\n\r\n";
  EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
}

// With standard output and standard error one file (`2>&1` into a file,
// so standard output is batched), a failed run's bytes come in the order a
// console would show them: the records held back, then the report, then
// the line end owed to the console.
TEST(Driver, ReportFollowsHeldRecordsAndPrecedesTheOwedLineEnd) {
  ScratchDir dir;
  const std::string good = BlockBuilder::type9({0, 1, 1, 8, 5, 1, 2, 3, 4, 5, 6});
  const std::string bad = BlockBuilder().byte(1, 8).byte(2, 60).nibbles(4, {0, 1, 10, 8, 5});
  dir.write("in.dat", good + good + good + bad + good);
  const ChildResult apart = run_in_child(dir, "in.dat", [] {});
  ASSERT_EQ(apart.exit_status, 1);
  ASSERT_TRUE(apart.out.ends_with("\r\r\n")) << apart.out;
  ASSERT_NE(apart.out.find("rec #       3"), std::string::npos);
  const std::string listing = dir.read("preflist.g");
  unlink(dir.file("preflist.g").c_str());
  const ChildResult merged =
      run_in_child(dir, "in.dat", [] { dup2(STDOUT_FILENO, STDERR_FILENO); });
  EXPECT_EQ(merged.exit_status, 1);
  EXPECT_EQ(merged.err, "");
  EXPECT_EQ(merged.out, apart.out.substr(0, apart.out.size() - 2) + apart.err + "\r\n");
  EXPECT_EQ(dir.read("preflist.g"), listing);
}

TEST(Driver, LoopThatRunsThroughItsBoundSaysSo) {
  ScratchDir dir;
  dir.write("in.dat", BlockBuilder().str() + BlockBuilder().str() + BlockBuilder().str());
  const ChildResult r = run_in_child(dir, "in.dat", [] { MAXREC = 2; });
  EXPECT_EQ(r.exit_status, 0);
  const std::string line2 = "  Decoding preface:       rec #       2 type  0  00000 000000\r";
  // The first free-form record after a progress line is written whole over
  // it, its leading blank included; the next ones start new lines.
  EXPECT_EQ(r.out.substr(r.out.find(line2)),
            line2 + "   \r\n exited \"do 100\" loop.\r\n  \r\nStop - Program terminated.\r\n\r\n");
}

}  // namespace
}  // namespace prefscan
