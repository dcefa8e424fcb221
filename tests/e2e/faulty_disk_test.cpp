// Runs of the binary on an input that lies on a failing disk or a slow
// network mount: the fault file system of the tests serves it, failing the
// reads of chosen pages, delaying every read, or claiming a size its data
// does not reach. A mapped input must fail as a read does: the report at the
// block whose bytes could not be had, the blocks before it shown and listed,
// never a hang; a signal must be acted on within one device request and the
// stated grace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "child_process.h"
#include "expected_output.h"
#include "fault_fs.h"
#include "report_shape.h"
#include "run_prefscan.h"
#include "same_bytes.h"

namespace prefscan::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::uint64_t kBlock = 4096;

// A run on a few hundred blocks takes milliseconds; one that has not ended
// by then waits for something that never comes.
constexpr milliseconds kRunLimit{20'000};

// The end of a good run's standard output after the line end it owed.
const std::string kStopMessage = "Stop - Program terminated.\r\n\r\n";

struct Outcome {
  RunResult run;
  std::string listing;
};

// The binary in a fresh working directory on `input`, which the directory
// links to as in.dat, so that every run names its input alike.
Outcome run_on(const std::string& input) {
  ScratchDir dir;
  EXPECT_EQ(symlink(input.c_str(), dir.file("in.dat").c_str()), 0);
  ChildSetup setup;
  setup.deadline = scaled(kRunLimit);
  Outcome o;
  o.run = start_prefscan(dir, {"in.dat"}, setup).wait();
  o.listing = dir.read("preflist.g");
  return o;
}

// The good run over `input` from a regular file.
Outcome good_run(const std::string& input) {
  ScratchDir dir;
  dir.write("in.dat", input);
  Outcome o;
  o.run = run_prefscan(dir, {"in.dat"});
  o.listing = dir.read("preflist.g");
  EXPECT_EQ(o.run.exit_status, 0) << o.run.err;
  EXPECT_TRUE(o.run.out.ends_with(kStopMessage));
  return o;
}

// What a run on `blocks` numbered blocks shows and lists when block `bad`
// (counted from 1) cannot be read: the good run over the blocks before it,
// ending with the line end owed before the stop message instead.
Outcome failed_at(int bad) {
  Outcome o = good_run(numbered_blocks(bad - 1));
  o.run.out.resize(o.run.out.size() - kStopMessage.size());
  o.run.exit_status = 1;
  return o;
}

void expect_outcome(const Outcome& got, const Outcome& expected, const std::string& report) {
  EXPECT_TRUE(same_bytes(got.run.out, expected.run.out)) << "standard output";
  EXPECT_TRUE(same_bytes(got.listing, expected.listing)) << "the listing";
  EXPECT_EQ(got.run.exit_status, expected.run.exit_status);
  if (report.empty()) {
    EXPECT_EQ(got.run.err, "");
  } else {
    EXPECT_TRUE(is_main_program_report(got.run.err, report)) << got.run.err;
  }
}

// The progress lines of a run's standard output.
int progress_lines(const std::string& out) { return count_of(out, "rec #"); }

bool any_failed_read_of(const std::vector<FsRequest>& requests, std::uint64_t begin,
                        std::uint64_t end) {
  return std::any_of(requests.begin(), requests.end(),
                     [&](const FsRequest& r) { return r.failed && r.reads(begin, end); });
}

using FaultyDisk = FaultFsTest;

// ---------------------------------------------------------------------------
// One page that cannot be read: F6500 at the block that holds it.

TEST_F(FaultyDisk, UnreadablePageEndsTheRunAtItsBlock) {
  constexpr int kBlocks = 600;  // windows of 256 blocks: blocks 1-256, 257-512, 513-600
  struct Case {
    const char* what;
    int bad_block;   // counted from 1; its one page fails
    int good_reads;  // reads of the page that succeed first
    bool direct_io = false;
  } cases[] = {
      {"a page in the first window", 100, 0},
      {"a page in a later window", 300, 0},
      // The page the first window's last block is followed by, where a
      // reader that looks past a block to see whether the file goes on
      // meets the fault first.
      {"the page after the first window's last block", 257, 0},
      {"the page after the first window's last block, failing once read", 257, 1},
      {"a page in a later window, failing once read", 300, 1},
      {"the file's last block", kBlocks, 0},
      // A file that cannot be mapped is read, and the device fails a read
      // of many blocks whole when it touches the bad one.
      {"a page of a file read, not mapped", 300, 0, true},
      {"the first page of a file read, not mapped", 1, 0, true},
  };
  const std::string input = numbered_blocks(kBlocks);
  const Outcome whole = good_run(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultFsSetup setup;
    setup.data = input;
    const std::uint64_t begin = (c.bad_block - 1) * kBlock;
    setup.bad = {{begin, kBlock, c.good_reads}};
    // A page that fails only after a good read: no read-ahead, so that a
    // read of it is a read that the run asked for.
    if (c.good_reads > 0) setup.max_readahead = 0;
    setup.direct_io = c.direct_io;
    const FaultFsMount mount(setup);
    ASSERT_TRUE(mount.mounted()) << mount.error();

    const auto start = steady_clock::now();
    const Outcome o = run_on(mount.file());
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    SCOPED_TRACE("the run took " + std::to_string(took.count()) + " ms");

    const bool met_the_fault = any_failed_read_of(mount.requests(), begin, begin + kBlock);
    if (c.good_reads > 0 && !met_the_fault) {
      // The run read the page once, and it read well: nothing failed for it.
      SCOPED_TRACE("the run never asked for the page again");
      expect_outcome(o, whole, "");
      continue;
    }
    EXPECT_TRUE(met_the_fault) << "the run never asked for the bad page";
    expect_outcome(o, failed_at(c.bad_block), "F6500: READ(in.dat)");
  }
}

// ---------------------------------------------------------------------------
// Reads of one second each: SIGTERM ends the run within one device request
// and the program's grace, by the signal, with whole listing lines for
// exactly the blocks shown.

TEST_F(FaultyDisk, SigtermDuringSlowReadsEndsTheRunWithinTheGrace) {
  constexpr int kBlocks = 1024;  // 4 MiB: half a minute of reads
  constexpr milliseconds kRead{1'000};
  // One request, the two seconds the program promises, and two more for a
  // loaded machine.
  constexpr milliseconds kBound = kRead + milliseconds(2'000) + milliseconds(2'000);
  FaultFsSetup setup;
  setup.data = numbered_blocks(kBlocks);
  setup.read_delay = kRead;
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  ScratchDir dir;
  ASSERT_EQ(symlink(mount.file().c_str(), dir.file("in.dat").c_str()), 0);
  ChildSetup child;
  child.deadline = scaled(milliseconds(60'000));
  Child run = start_prefscan(dir, {"in.dat"}, child);
  // Two reads answered: the run has had blocks to decode, and waits on the
  // device again.
  ASSERT_TRUE(run.wait_until([&] {
    const std::vector<FsRequest> served = mount.requests();
    return std::count_if(served.begin(), served.end(),
                         [](const FsRequest& r) { return r.kind == FsRequest::Kind::kRead; }) >= 2;
  })) << "the run ended or never read";
  run.send(SIGTERM);
  const auto signalled = steady_clock::now();
  const RunResult r = run.wait_within(scaled(kBound));
  const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - signalled);
  SCOPED_TRACE("ended " + std::to_string(took.count()) + " ms after SIGTERM");
  EXPECT_TRUE(r.ended_by_signal(SIGTERM)) << "exit status " << r.exit_status << "\n" << r.err;
  EXPECT_EQ(r.err, "");

  // Standard output and the listing: those of a run that stopped after the
  // last block shown, whether the line end owed after it went out or not.
  const int shown = progress_lines(r.out);
  EXPECT_GE(shown, 1) << "no block shown, though the run had blocks to decode";
  const Outcome stopped = failed_at(shown + 1);
  const std::string out = r.out.ends_with("\r\n") ? r.out : r.out + "\r\n";
  EXPECT_TRUE(same_bytes(out, stopped.run.out)) << "standard output";
  EXPECT_TRUE(same_bytes(dir.read("preflist.g"), stopped.listing)) << "the listing";
}

// ---------------------------------------------------------------------------
// A size that runs ahead of the data, as on a network mount shortly after
// another client cut the file: the run ends where reading ends, as the same
// bytes read from a pipe do.

TEST_F(FaultyDisk, SizeAheadOfTheDataEndsTheRunAsAPipeDoes) {
  const std::string input = numbered_blocks(5) + std::string(100, 'x');
  ScratchDir piped;
  ASSERT_EQ(mkfifo(piped.file("in.dat").c_str(), 0644), 0);
  Child reader = start_prefscan(piped, {"in.dat"});
  const int fifo = open_fifo_writer(reader, piped.file("in.dat"));
  ASSERT_GE(fifo, 0);
  EXPECT_EQ(write(fifo, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fifo);
  Outcome from_pipe;
  from_pipe.run = reader.wait();
  from_pipe.listing = piped.read("preflist.g");
  ASSERT_EQ(from_pipe.run.exit_status, 0) << from_pipe.run.err;

  FaultFsSetup setup;
  setup.data = input;
  setup.size = input.size() + 10 * kBlock;
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  const Outcome o = run_on(mount.file());
  expect_outcome(o, from_pipe, "");
  const std::vector<FsRequest> served = mount.requests();
  EXPECT_TRUE(std::any_of(served.begin(), served.end(), [&](const FsRequest& q) {
    return q.reads(input.size(), *setup.size);
  })) << "the run never read past the data";
}

// ---------------------------------------------------------------------------
// Size queries that fail once the run is under way, while every byte can
// still be read. The kernel asks the size itself when a read() reaches past
// the size it knows, and fails that read when the query fails: a run that
// asks the size before a window, and reads when it cannot have it, meets
// such a failed read. Either outcome is sound: the good run, or F6500 after
// exactly the blocks shown, shown and listed alike (all of them, when the
// read that fails is the one that would have met the end of the file, as
// a read of one block after another meets it too). Never a hang, and never
// a success with blocks missing.

TEST_F(FaultyDisk, SizeQueriesThatFailMidRunEndTheRunSoundly) {
  constexpr int kBlocks = 600;
  const std::string input = numbered_blocks(kBlocks);
  const Outcome whole = good_run(input);
  FaultFsSetup setup;
  setup.data = input;
  setup.good_size_queries = 2;
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  const Outcome o = run_on(mount.file());
  const std::vector<FsRequest> served = mount.requests();
  EXPECT_TRUE(std::any_of(served.begin(), served.end(), [](const FsRequest& q) {
    return q.kind == FsRequest::Kind::kSizeQuery && q.failed;
  })) << "no size query of the run failed";
  if (o.run.exit_status == 0) {
    expect_outcome(o, whole, "");
    return;
  }
  const int shown = progress_lines(o.run.out);
  SCOPED_TRACE("ended after " + std::to_string(shown) + " blocks");
  EXPECT_LE(shown, kBlocks);
  expect_outcome(o, failed_at(shown + 1), "F6500: READ(in.dat)");
}

}  // namespace
}  // namespace prefscan::testing
