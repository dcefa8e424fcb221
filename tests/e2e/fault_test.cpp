// Runs that fail: the fatal report on standard error, exit status 1, and
// what standard output and the listing keep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "block_builder.h"
#include "expected_output.h"
#include "report_shape.h"
#include "run_prefscan.h"

namespace prefscan::testing {
namespace {

// A name that leads to no file: one that is not there, one under a
// directory that is not there, one that passes through a regular file.
TEST(Fault, MissingInputFileTouchesNothing) {
  for (const std::string name : {"nofile.dat", "nodir/in.dat", "in.dat/x"}) {
    for (bool listing_exists : {false, true}) {
      SCOPED_TRACE(name + (listing_exists ? ", listing there" : ""));
      ScratchDir dir;
      dir.write("in.dat", listed_block());
      if (listing_exists) dir.write("preflist.g", "kept");
      const RunResult r = run_prefscan(dir, {name});
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(is_main_program_report(r.err, "F6416: OPEN(" + name + ")")) << r.err;
      EXPECT_EQ(dir.exists("preflist.g"), listing_exists);
      if (listing_exists) {
        EXPECT_EQ(dir.read("preflist.g"), "kept");
      }
    }
  }
}

TEST(Fault, DirectoryAsInputIsAFailedRead) {
  ScratchDir dir;
  mkdir(dir.file("sub").c_str(), 0755);
  const RunResult r = run_prefscan(dir, {"sub"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(is_main_program_report(r.err, "F6500: READ(sub)")) << r.err;
  // The echo went out and its line end is owed at the end of the run.
  EXPECT_EQ(r.out, "sub\r\n");
  EXPECT_EQ(dir.read("preflist.g"), kListingHeader);
}

// Each fails before the echo, so standard output stays empty.
TEST(Fault, PermissionsAreRefusedForAnUnprivilegedUser) {
  struct Case {
    const char* what;
    void (*setup)(const ScratchDir& dir);
    std::string error_and_unit;
    void (*check)(const ScratchDir& dir);  // what the run left of the listing
  } cases[] = {
      {"unreadable input",
       [](const ScratchDir& dir) { ASSERT_EQ(chmod(dir.file("in.dat").c_str(), 0000), 0); },
       "F6414: OPEN(in.dat)",
       [](const ScratchDir& dir) { EXPECT_FALSE(dir.exists("preflist.g")); }},
      {"read-only listing",
       [](const ScratchDir& dir) {
         dir.write("preflist.g", "old content\r\n");
         ASSERT_EQ(chmod(dir.file("preflist.g").c_str(), 0444), 0);
       },
       "F6421: WRITE(preflist.g)",
       [](const ScratchDir& dir) { EXPECT_EQ(dir.read("preflist.g"), "old content\r\n"); }},
      {"unwritable directory",
       [](const ScratchDir& dir) { ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0); },
       "F6414: OPEN(preflist.g)",
       [](const ScratchDir& dir) { EXPECT_FALSE(dir.exists("preflist.g")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("in.dat", listed_block());
    c.setup(dir);
    RunOptions unprivileged;
    unprivileged.unprivileged = true;
    const RunResult r = run_prefscan(dir, {"in.dat"}, unprivileged);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(is_main_program_report(r.err, c.error_and_unit)) << r.err;
    EXPECT_EQ(r.out, "");
    c.check(dir);
  }
}

TEST(Fault, FullDeviceUnderTheListingFailsTheRun) {
  // A few blocks fit the listing buffer and fail only at the end of the run,
  // after the stop message; many fill it and fail inside the block loop.
  for (int blocks : {2, 60}) {
    ScratchDir dir;
    dir.write("in.dat", listed_blocks(blocks));
    ASSERT_EQ(symlink("/dev/full", dir.file("preflist.g").c_str()), 0);
    const RunResult r = run_prefscan(dir, {"in.dat"});
    EXPECT_EQ(r.exit_status, 1) << blocks;
    EXPECT_TRUE(is_main_program_report(r.err, "F6422: WRITE(preflist.g)")) << r.err;
    const bool stopped = r.out.find("Stop - Program terminated.") != std::string::npos;
    EXPECT_EQ(stopped, blocks == 2) << blocks;
    // 29 header bytes and 27 per line: the 1024-byte buffer is full during block 37.
    if (blocks == 60) {
      EXPECT_NE(r.out.find("rec #      36"), std::string::npos);
      EXPECT_EQ(r.out.find("rec #      37"), std::string::npos);
      EXPECT_EQ(r.out.substr(r.out.size() - 3), "\r\r\n");
    }
  }
}

// What a pipe holds once every writer has gone; closes it.
std::string drain(int fd) {
  std::string bytes;
  char piece[4096];
  for (ssize_t n; (n = read(fd, piece, sizeof piece)) > 0;) {
    bytes.append(piece, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

// A listing that fails only when the end of the run closes it: the listing
// is closed before the console's owed line end is written, so its failure
// ends the run with standard output ending in the stop message's own line
// end, and nothing after it.
TEST(Fault, ListingFailingAtItsCloseEndsTheRunBeforeTheOwedLineEnd) {
  const std::string input = listed_block() + listed_block();
  ScratchDir good_dir;
  good_dir.write("in.dat", input);
  const RunResult good = run_prefscan(good_dir, {"in.dat"});
  ASSERT_EQ(good.exit_status, 0) << good.err;
  ASSERT_TRUE(good.out.ends_with(kStopAfterOpenLine));
  const std::string until_stop = good.out.substr(0, good.out.size() - 2);

  struct Case {
    const char* what;
    void (*setup)(const ScratchDir& dir);
    std::function<bool()> in_child;
    // What the failed run leaves in the file; nullptr for the device, which
    // keeps nothing.
    const std::string* listing;
  } cases[] = {
      {"a listing on a full device",
       [](const ScratchDir& dir) {
         ASSERT_EQ(symlink("/dev/full", dir.file("preflist.g").c_str()), 0);
       },
       nullptr, nullptr},
      // The 83 bytes of the listing meet the limit inside its first date
      // line, and are cut back to the header.
      {"a listing under a file-size limit", [](const ScratchDir&) {},
       [] {
         const rlimit limit{50, 50};
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       &kListingHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("in.dat", input);
    c.setup(dir);
    // Standard output and error pipes, which no file-size limit applies
    // to; they hold all of the run's output, so the run never waits for the
    // reader.
    int out_pipe[2];
    int err_pipe[2];
    ASSERT_EQ(pipe2(out_pipe, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
    ChildSetup setup;
    setup.stdout_fd = out_pipe[1];
    setup.stderr_fd = err_pipe[1];
    setup.in_child = c.in_child;
    Child run = start_prefscan(dir, {"in.dat"}, setup);
    close(out_pipe[1]);
    close(err_pipe[1]);
    const RunResult r = run.wait();
    const std::string out = drain(out_pipe[0]);
    const std::string err = drain(err_pipe[0]);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(is_main_program_report(err, "F6422: WRITE(preflist.g)")) << err;
    EXPECT_EQ(out, until_stop);
    if (c.listing != nullptr) {
      EXPECT_EQ(dir.read("preflist.g"), *c.listing);
    }
  }
}

TEST(Fault, ClosedStandardOutputStillGetsTheListingWritten) {
  ScratchDir dir;
  dir.write("in.dat", listed_block() + listed_block());
  RunOptions closed;
  closed.stdout_closed_pipe = true;
  const RunResult r = run_prefscan(dir, {"in.dat"}, closed);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("preflist.g"), kListingHeader + kListedLine + kListedLine);
}

// Standard output that is not a terminal is written in batches, so the
// full device is found when the first batch goes out; by then every block
// has been decoded and the listing keeps every line.
TEST(Fault, ConsoleOnAFullDeviceEndsTheRunWithEveryLineListed) {
  ScratchDir dir;
  dir.write("in.dat", listed_block() + listed_block());
  RunOptions full;
  full.stdout_path = "/dev/full";
  const RunResult r = run_prefscan(dir, {"in.dat"}, full);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(is_main_program_report(r.err, "F6422: WRITE(CON)")) << r.err;
  EXPECT_EQ(dir.read("preflist.g"), kListingHeader + kListedLine + kListedLine);
}

// With standard output and error closed, the files opened next must not
// take their descriptors: the listing gets its own lines and nothing else.
TEST(Fault, ClosedStandardStreamsDoNotLeakIntoTheListing) {
  ScratchDir dir;
  const std::string bad = BlockBuilder().byte(1, 9).byte(2, 60).nibbles(4, {0, 11});
  dir.write("in.dat", listed_block() + listed_block() + bad);
  ChildSetup closed;
  closed.close_stdout = true;
  closed.close_stderr = true;
  const RunResult r = start_prefscan(dir, {"in.dat"}, closed).wait();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(dir.read("preflist.g"), kListingHeader + kListedLine + kListedLine);
  EXPECT_EQ(dir.read("in.dat").size(), 3 * 4096u);
}

// A signal while the program waits for more input: the blocks already
// decoded keep their listing lines and the process ends by the signal.
TEST(Fault, InterruptingSignalsKeepTheListing) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir dir;
    const std::string fifo = dir.file("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Child run = start_prefscan(dir, {"in.fifo"});
    const int writer = open_fifo_writer(run, fifo);
    ASSERT_GE(writer, 0);
    const std::string two = listed_block() + listed_block();
    ASSERT_EQ(write(writer, two.data(), two.size()), static_cast<ssize_t>(two.size()));
    // Both progress lines out, then the signal while the read of the third
    // block waits.
    ASSERT_TRUE(run.wait_until(
        [&] { return run.out_so_far().find("rec #       2") != std::string::npos; }));
    ASSERT_TRUE(run.wait_until_waiting(signal_number));
    run.send(signal_number);
    const RunResult r = run.wait();
    close(writer);
    EXPECT_TRUE(r.ended_by_signal(signal_number)) << signal_number << ": " << r.exit_status;
    EXPECT_EQ(dir.read("preflist.g"), kListingHeader + kListedLine + kListedLine) << signal_number;
    ASSERT_GE(r.out.size(), 3u);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "\r\r\n") << signal_number;
    EXPECT_EQ(r.out.find("Stop"), std::string::npos);
  }
}

// A signal ignored when the program started (a background job, nohup)
// stays ignored: the run goes on to its normal end.
TEST(Fault, SignalIgnoredAtStartStaysIgnored) {
  ScratchDir dir;
  const std::string fifo = dir.file("in.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ChildSetup ignoring;
  ignoring.in_child = [] { return signal(SIGTERM, SIG_IGN) != SIG_ERR; };
  Child run = start_prefscan(dir, {"in.fifo"}, ignoring);
  const int writer = open_fifo_writer(run, fifo);
  ASSERT_GE(writer, 0);
  const std::string one = listed_block();
  ASSERT_EQ(write(writer, one.data(), one.size()), static_cast<ssize_t>(one.size()));
  // The signal while the read of the second block waits; a signal that the
  // program caught would end the run there.
  ASSERT_TRUE(
      run.wait_until([&] { return run.out_so_far().find("rec #       1") != std::string::npos; }));
  ASSERT_TRUE(run.wait_until_waiting());
  run.send(SIGTERM);
  close(writer);
  const RunResult r = run.wait();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(dir.read("preflist.g"), kListingHeader + kListedLine);
}

}  // namespace
}  // namespace prefscan::testing
