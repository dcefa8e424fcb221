// Every system call of a run failed in turn. A good run tells how many
// opens, reads, writes, closes and locks each stream gets; then the k-th of
// each is failed, once or from then on, with each errno that matters, and
// the run's outcome is checked against what a user is promised: the report
// (error number and statement), the exit status, and a listing that is a
// byte prefix of the good run's listing ending at a line end, holding the
// line of every block that was decoded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "block_builder.h"
#include "driver/program.h"
#include "expected_output.h"
#include "fault_injector.h"
#include "listing/console.h"
#include "report_shape.h"
#include "run_prefscan.h"
#include "run_state.h"

namespace prefscan::testing {
namespace {

// Enough blocks for three listing buffers and two input reads.
constexpr int kBlocks = 80;

struct Outcome {
  std::string out, err, listing;
  bool listing_exists = false;
  int exit_status = -1;
};

// prefscan_main in a forked child inside `dir`, on in.dat, with the
// injector's table in place.
Outcome run_child(const ScratchDir& dir, bool batching) {
  unlink(dir.file("preflist.g").c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (int fd : {in, out, err}) ::close(fd);
    const SystemCalls injected = sys;
    reset_run_state();
    sys = injected;
    // The input is read, not mapped, so that its reads are swept (the
    // mapped input has tests of its own).
    sys.mmap = [](void*, size_t, int, int, int, off_t) -> void* {
      errno = ENODEV;
      return MAP_FAILED;
    };
    set_console_batching(batching);
    char program[] = "prefscan";
    char input[] = "in.dat";
    char* argv[] = {program, input, nullptr};
    prefscan_main(2, argv);
    _exit(99);  // prefscan_main ends the process itself
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the run did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Outcome o;
  o.out = dir.read("stdout");
  o.err = dir.read("stderr");
  o.listing_exists = dir.exists("preflist.g");
  o.listing = dir.read("preflist.g");
  o.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

std::string input_blocks() {
  std::string all;
  for (int i = 0; i < kBlocks; ++i) {
    all += BlockBuilder::type9({0, 4, 0, 6, 0, i % 10, 3, 5, 9, 0, 1}).str();
  }
  return all;
}

bool is_transient(int error) { return error == EINTR || error == EAGAIN; }

const char* errno_name(int error) {
  switch (error) {
    case ENOSPC: return "ENOSPC";
    case EDQUOT: return "EDQUOT";
    case EIO: return "EIO";
    case EACCES: return "EACCES";
    case EFBIG: return "EFBIG";
    case EINTR: return "EINTR";
    case EAGAIN: return "EAGAIN";
  }
  return "?";
}

constexpr int kErrors[] = {ENOSPC, EDQUOT, EIO, EACCES, EFBIG, EINTR, EAGAIN};

std::string no_space_or_refused(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? "F6422" : "F6421";
}

// The date lines of a listing that starts with the header (every block
// of the input is listed, on 2004.02.29).
int date_lines(const std::string& listing) {
  int n = 0;
  for (std::size_t at = listing.find("2004.02.29 ( 60) "); at != std::string::npos;
       at = listing.find("2004.02.29 ( 60) ", at + 1)) {
    ++n;
  }
  return n;
}

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("in.dat", input_blocks());
    for (bool batching : {false, true}) {
      injector_.clear();
      good_[batching] = run_child(dir_, batching);
      ASSERT_EQ(good_[batching].exit_status, 0) << good_[batching].err;
      for (int c = 0; c < static_cast<int>(Call::kCount); ++c) {
        for (int s = 0; s < static_cast<int>(Stream::kCount); ++s) {
          counts_[batching][c][s] = injector_.calls(static_cast<Call>(c), static_cast<Stream>(s));
        }
      }
      for (int k = 1; k <= count(batching, Call::kWrite, Stream::kStdout); ++k) {
        stdout_writes_[batching].push_back(injector_.written(Stream::kStdout, k));
      }
    }
    ASSERT_EQ(good_[false].listing, good_[true].listing);
    ASSERT_EQ(date_lines(good_[false].listing), kBlocks);
  }

  int count(bool batching, Call call, Stream stream) const {
    return counts_[batching][static_cast<int>(call)][static_cast<int>(stream)];
  }

  Outcome run_with(const Fault& fault, bool batching) {
    injector_.clear();
    injector_.add(fault);
    return run_child(dir_, batching);
  }

  void expect_good_run(const Outcome& o, bool batching, const std::string& what) {
    EXPECT_EQ(o.exit_status, 0) << what << "\n" << o.err;
    EXPECT_EQ(o.err, "") << what;
    EXPECT_EQ(o.out, good_[batching].out) << what;
    EXPECT_EQ(o.listing, good_[batching].listing) << what;
  }

  // A failed run: its report, exit status 1, and a listing that is a prefix
  // of the good one ending at a line end.
  void expect_failed_run(const Outcome& o, bool batching, const std::string& error_and_unit,
                         const std::string& what) {
    EXPECT_EQ(o.exit_status, 1) << what;
    EXPECT_TRUE(is_main_program_report(o.err, error_and_unit)) << what << "\n" << o.err;
    const std::string& good = good_[batching].listing;
    EXPECT_EQ(good.substr(0, o.listing.size()), o.listing) << what;
    EXPECT_TRUE(o.listing.empty() || o.listing.ends_with("\r\n")) << what;
  }

  ScratchDir dir_;
  FaultInjector injector_{"in.dat"};
  Outcome good_[2];
  int counts_[2][static_cast<int>(Call::kCount)][static_cast<int>(Stream::kCount)] = {};
  std::vector<std::string> stdout_writes_[2];
};

// Each failed write of the listing ends the run at once; the writes before
// it are in the file, whole, and nothing of the failed one.
TEST_F(FaultSweep, ListingWritesAndClose) {
  const int writes = count(true, Call::kWrite, Stream::kListing);
  ASSERT_GE(writes, 3);
  ASSERT_EQ(count(true, Call::kClose, Stream::kListing), 1);
  for (Call call : {Call::kWrite, Call::kClose}) {
    const int calls = call == Call::kWrite ? writes : 1;
    for (int k = 1; k <= calls; ++k) {
      for (int error : kErrors) {
        for (bool from_then_on : {false, true}) {
          if (is_transient(error) && from_then_on) continue;
          const std::string what = std::string(name_of(call)) + " " + std::to_string(k) + " " +
                                   errno_name(error) + (from_then_on ? " from then on" : "");
          const Outcome o = run_with({call, Stream::kListing, k, error, from_then_on}, true);
          // An interrupted close has released the descriptor: nothing is lost.
          if (error == EINTR || (call == Call::kWrite && error == EAGAIN)) {
            expect_good_run(o, true, what);
            continue;
          }
          expect_failed_run(o, true, no_space_or_refused(error) + ": WRITE(preflist.g)", what);
          if (call == Call::kClose) {
            EXPECT_EQ(o.listing, good_[true].listing) << what;
          } else {
            EXPECT_LT(o.listing.size(), good_[true].listing.size()) << what;
          }
        }
      }
    }
  }
}

// The listing's connection: every way it can fail is 6414; a lock the file
// system refuses is gone without.
TEST_F(FaultSweep, ListingOpensAndLock) {
  for (int error : kErrors) {
    const std::string what = std::string("listing opens ") + errno_name(error);
    if (is_transient(error)) {
      expect_good_run(run_with({Call::kOpen, Stream::kListing, 1, error, false}, true), true, what);
    } else {
      const Outcome o = run_with({Call::kOpen, Stream::kListing, 1, error, true}, true);
      expect_failed_run(o, true, "F6414: OPEN(preflist.g)", what);
      EXPECT_FALSE(o.listing_exists) << what;
      EXPECT_EQ(o.out, "") << what;
    }
    expect_good_run(run_with({Call::kLock, Stream::kListing, 1, error, !is_transient(error)}, true),
                    true, std::string("lock ") + errno_name(error));
  }
}

// Standard output: records that the device refuses for want of space, or
// whose access is refused, end the run; other failures, and every failure
// of bytes outside the record rules, are ignored. With a batch or without,
// the listing keeps the line of every block decoded before the failure,
// and a failed batch is reported where its first record was written.
TEST_F(FaultSweep, StandardOutputWrites) {
  std::string first_record_report[2];
  for (bool batching : {false, true}) {
    const std::vector<std::string>& writes = stdout_writes_[batching];
    ASSERT_GE(writes.size(), 4u);
    // Without a batch there is a write per progress record, and the ones in
    // the middle are all alike: the first few, one in the middle and the
    // last few (the last record and the bytes of the stop) stand for them.
    const int n = static_cast<int>(writes.size());
    for (int k = 1; k <= n; ++k) {
      if (k > 3 && k < n - 3 && k != n / 2) continue;
      const std::string& bytes = writes[static_cast<std::size_t>(k - 1)];
      const bool unchecked = bytes == "\r\n" || bytes.starts_with("Stop - Program terminated.");
      for (int error : kErrors) {
        for (bool from_then_on : {false, true}) {
          if (is_transient(error) && from_then_on) continue;
          const std::string what = std::string(batching ? "batched" : "unbatched") + " write " +
                                   std::to_string(k) + " " + errno_name(error) +
                                   (from_then_on ? " from then on" : "");
          const Outcome o =
              run_with({Call::kWrite, Stream::kStdout, k, error, from_then_on}, batching);
          if (is_transient(error)) {
            expect_good_run(o, batching, what);
            continue;
          }
          const bool fatal = !unchecked && error != EIO;
          if (!fatal) {
            EXPECT_EQ(o.exit_status, 0) << what << "\n" << o.err;
            EXPECT_EQ(o.err, "") << what;
            EXPECT_EQ(o.listing, good_[batching].listing) << what;
            continue;
          }
          expect_failed_run(o, batching, no_space_or_refused(error) + ": WRITE(CON)", what);
          // The failing record's block was decoded, and every block before it.
          const int decoded = batching ? kBlocks : k - 1;
          EXPECT_EQ(date_lines(o.listing), decoded) << what;
          if (k == 1 && error == ENOSPC && !from_then_on) first_record_report[batching] = o.err;
        }
      }
    }
  }
  // The first write carries the echo alone, or a batch that begins with it.
  EXPECT_FALSE(first_record_report[false].empty());
  EXPECT_EQ(first_record_report[true], first_record_report[false]);
}

// The input: a refused open ends the run before anything else is touched;
// a failed read ends it after the blocks that arrived before.
TEST_F(FaultSweep, InputOpenAndReads) {
  for (int error : kErrors) {
    const std::string what = std::string("input open ") + errno_name(error);
    const Outcome o = run_with({Call::kOpen, Stream::kInput, 1, error, false}, true);
    if (error == EINTR) {
      expect_good_run(o, true, what);
      continue;
    }
    expect_failed_run(o, true, std::string(error == EACCES ? "F6414" : "F6412") + ": OPEN(in.dat)",
                      what);
    EXPECT_EQ(o.out, "") << what;
    EXPECT_FALSE(o.listing_exists) << what;
  }
  const int reads = count(true, Call::kRead, Stream::kInput);
  ASSERT_GE(reads, 2);
  for (int k = 1; k <= reads; ++k) {
    for (int error : kErrors) {
      for (bool from_then_on : {false, true}) {
        if (is_transient(error) && from_then_on) continue;
        const std::string what = "input read " + std::to_string(k) + " " + errno_name(error);
        const Outcome o = run_with({Call::kRead, Stream::kInput, k, error, from_then_on}, true);
        if (is_transient(error)) {
          expect_good_run(o, true, what);
          continue;
        }
        expect_failed_run(o, true, "F6500: READ(in.dat)", what);
        EXPECT_EQ(o.out.find("Stop"), std::string::npos) << what;
        if (k == 1) {
          EXPECT_EQ(o.listing, kListingHeader) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace prefscan::testing
