// Every system call of a run failed in turn. A good run tells how many
// opens, reads, writes, closes, locks and status queries each stream gets;
// then the k-th of each is failed, once or from then on, with each errno that
// matters, and the run's outcome is checked against what a user is promised:
// the report (error number and statement), the exit status, and a listing
// that is a byte prefix of the good run's listing ending at a line end,
// holding the line of every block that was decoded. The calls a good run does
// not make (the poll after a stream that is not ready, the truncation after
// a write taken in part) are failed after the fault that brings them on.
// Last, the way out of a run that a signal ends, with the signal raised
// inside a chosen call, and calls on the way out that hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "block_builder.h"
#include "driver/program.h"
#include "expected_output.h"
#include "fault_injector.h"
#include "listing/console.h"
#include "platform/signals.h"
#include "report_shape.h"
#include "run_prefscan.h"
#include "run_state.h"

namespace prefscan::testing {
namespace {

// Enough blocks for many listing buffers, several input reads and, when
// standard output is batched, a second batch: 64 KiB hold the echo and
// about 1,050 progress lines, so the second batch begins with a progress
// line.
constexpr int kBlocks = 1200;

// The last writes of standard output in every good run: the line end
// before the stop, the stop message, and the line end owed at the end.
constexpr int kUncheckedWrites = 3;

// A progress record written whole, its line control included, up to its
// block number.
constexpr std::string_view kProgressStart = "  Decoding preface:       rec #";

struct Outcome {
  std::string out, err, listing;
  bool listing_exists = false;
  int exit_status = -1;
};

// prefscan_main in a child process inside `dir`, on in.dat, with the
// system-call table of the test process (the injector's, while one lives)
// and then whatever `adjust` puts into it; started, not waited for.
Child start_child(const ScratchDir& dir, bool batching, ChildSetup setup,
                  void (*adjust)() = nullptr) {
  unlink(dir.file("preflist.g").c_str());
  setup.cwd = dir.path();
  return Child::call(
      [batching, adjust] {
        const SystemCalls injected = sys;
        reset_run_state();
        sys = injected;
        // The input is read, not mapped, so that its reads are swept (the
        // mapped input has tests of its own).
        sys.mmap = [](void*, size_t, int, int, int, off_t) -> void* {
          errno = ENODEV;
          return MAP_FAILED;
        };
        if (adjust != nullptr) adjust();
        set_console_batching(batching);
        char program[] = "prefscan";
        char input[] = "in.dat";
        char* argv[] = {program, input, nullptr};
        return prefscan_main(2, argv);
      },
      setup);
}

Outcome outcome_of(const ScratchDir& dir, const ChildResult& r) {
  Outcome o;
  o.out = r.out;
  o.err = r.err;
  o.listing_exists = dir.exists("preflist.g");
  o.listing = dir.read("preflist.g");
  o.exit_status = r.exit_status;
  return o;
}

// The run to its end; standard input is empty, or closed.
Outcome run_child(const ScratchDir& dir, bool batching, bool stdin_closed = false) {
  ChildSetup setup;
  setup.close_stdin = stdin_closed;
  return outcome_of(dir, start_child(dir, batching, setup).wait());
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
    case ENOMEM: return "ENOMEM";
    case EINVAL: return "EINVAL";
    case EPERM: return "EPERM";
  }
  return "?";
}

constexpr int kErrors[] = {ENOSPC, EDQUOT, EIO, EACCES, EFBIG, EINTR, EAGAIN};

std::string no_space_or_refused(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? "F6422" : "F6421";
}

// The date lines of a listing that starts with the header (every block
// of the input is listed, on 2004.02.29).
int date_lines(const std::string& listing) { return count_of(listing, "2004.02.29 ( 60) "); }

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
      if (batching) {
        for (int k = 1; k <= count(batching, Call::kWrite, Stream::kListing); ++k) {
          listing_write_sizes_.push_back(injector_.write_size(Stream::kListing, k));
        }
      }
    }
    ASSERT_EQ(good_[false].listing, good_[true].listing);
    ASSERT_EQ(date_lines(good_[false].listing), kBlocks);
    // With a batch the records go out in two writes; the second begins with
    // a progress record written whole (the line is open and continuing),
    // which names its block.
    ASSERT_EQ(static_cast<int>(stdout_writes_[true].size()), 2 + kUncheckedWrites)
        << "the input must make exactly two batches";
    const std::string& second = stdout_writes_[true][1];
    ASSERT_TRUE(second.starts_with(kProgressStart)) << second;
    second_batch_block_ = std::stoi(second.substr(kProgressStart.size(), 8));
    ASSERT_GT(second_batch_block_, 1);
    ASSERT_LT(second_batch_block_, kBlocks);
  }

  // The blocks decoded when the k-th write of standard output's records is
  // made. Without a batch, the echo is write 1 and block b's progress line
  // write b + 1. With a batch, the first batch is written when block b's
  // record, the second batch's first, no longer fits in it; the second
  // after the last block.
  int decoded_at_write(bool batching, int k) const {
    if (!batching) return k - 1;
    return k == 1 ? second_batch_block_ : kBlocks;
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
  std::vector<std::size_t> listing_write_sizes_;  // of the batched good run
  int second_batch_block_ = 0;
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

// The size of the good listing's first `k` - 1 writes.
std::size_t bytes_before_write(const std::vector<std::size_t>& sizes, int k) {
  std::size_t n = 0;
  for (int j = 1; j < k; ++j) n += sizes[static_cast<std::size_t>(j - 1)];
  return n;
}

// The length of the longest run of whole lines of `listing` that fits in
// `size` bytes.
std::size_t whole_lines_within(const std::string& listing, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t end = listing.rfind("\r\n", size - 2);
  return end == std::string::npos ? 0 : end + 2;
}

// A write that the file takes only in part, followed by a refused one: the
// file is cut back to the last whole line that reached it, and keeps every
// line before it. The part taken falls inside a line, one byte after a line
// end, right at a line end, or one byte short of the whole write.
TEST_F(FaultSweep, ListingShortWriteThenFailure) {
  const int writes = count(true, Call::kWrite, Stream::kListing);
  const std::string& good = good_[true].listing;
  // The writes in the middle are all alike: the first two, one in the
  // middle and the last (the close's) stand for them.
  for (int k : {1, 2, writes / 2, writes}) {
    const std::size_t size = listing_write_sizes_[static_cast<std::size_t>(k - 1)];
    const std::size_t before = bytes_before_write(listing_write_sizes_, k);
    const std::size_t first_line_end = good.find("\r\n", before) + 2 - before;
    for (std::size_t take :
         {std::size_t{1}, first_line_end / 2, first_line_end, first_line_end + 1, size - 1}) {
      if (take == 0 || take >= size) continue;
      for (int error : {ENOSPC, EFBIG, EIO}) {
        for (bool from_then_on : {false, true}) {
          const std::string what = "listing write " + std::to_string(k) + " takes " +
                                   std::to_string(take) + " of " + std::to_string(size) +
                                   ", then " + errno_name(error) +
                                   (from_then_on ? " from then on" : "");
          injector_.clear();
          injector_.add({Call::kWrite, Stream::kListing, k, 0, false, take});
          injector_.add({Call::kWrite, Stream::kListing, k + 1, error, from_then_on});
          const Outcome o = run_child(dir_, true);
          expect_failed_run(o, true, no_space_or_refused(error) + ": WRITE(preflist.g)", what);
          EXPECT_EQ(o.listing, good.substr(0, whole_lines_within(good, before + take))) << what;
        }
      }
    }
  }
}

// The same, when the file's status cannot be learned or it refuses to be
// truncated. Under the lock the run knows the file ends with its own bytes
// and cuts it back without asking its size again; when the size at the
// connection is unknown, or the truncation is refused, the file keeps
// exactly the bytes that reached it. Either way the report is the one of
// the refused write, not of the cut-back.
TEST_F(FaultSweep, ListingThatCannotBeAskedOrCutBack) {
  const std::size_t size = listing_write_sizes_[1];
  const std::size_t before = bytes_before_write(listing_write_sizes_, 2);
  const std::size_t take = size / 2;
  const std::string& good = good_[true].listing;
  ASSERT_NE(whole_lines_within(good, before + take), before + take) << "take must end in a line";
  // The listing's status is queried once at its connection; the cut-back
  // under the lock asks nothing.
  struct Case {
    Fault refusal;
    bool cut_back;
  } cases[] = {
      {{Call::kFstat, Stream::kListing, 1, EIO, false}, false},
      {{Call::kFstat, Stream::kListing, 2, EIO, false}, true},
      {{Call::kTruncate, Stream::kListing, 1, EIO, false}, false},
      {{Call::kTruncate, Stream::kListing, 1, EPERM, true}, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(name_of(c.refusal.call)) + " " +
                             std::to_string(c.refusal.k) + " " + errno_name(c.refusal.error);
    injector_.clear();
    injector_.add({Call::kWrite, Stream::kListing, 2, 0, false, take});
    injector_.add({Call::kWrite, Stream::kListing, 3, ENOSPC, false});
    injector_.add(c.refusal);
    const Outcome o = run_child(dir_, true);
    EXPECT_EQ(o.exit_status, 1) << what;
    EXPECT_TRUE(is_main_program_report(o.err, "F6422: WRITE(preflist.g)")) << what << "\n" << o.err;
    const std::size_t kept = c.cut_back ? whole_lines_within(good, before + take) : before + take;
    EXPECT_EQ(o.listing, good.substr(0, kept)) << what;
  }
}

// A status query that fails changes nothing of a good run: the input is
// then read as if it could wait, and the listing is written without the
// knowledge needed to cut it back.
TEST_F(FaultSweep, FailedStatusQueries) {
  for (Stream stream : {Stream::kInput, Stream::kListing}) {
    const int queries = count(true, Call::kFstat, stream);
    ASSERT_GE(queries, 1) << name_of(stream);
    for (int k = 1; k <= queries; ++k) {
      for (int error : {EIO, EOVERFLOW, ENOMEM}) {
        for (bool from_then_on : {false, true}) {
          for (bool batching : {false, true}) {
            expect_good_run(run_with({Call::kFstat, stream, k, error, from_then_on}, batching),
                            batching,
                            std::string("fstat ") + name_of(stream) + " " + std::to_string(k) +
                                " " + strerror(error));
          }
        }
      }
    }
  }
}

// A stream that is not ready (EAGAIN) is waited for with poll(); a poll
// that is interrupted is tried again, one that fails is the failure of the
// transfer it waited for: fatal for the listing (6421) and the input
// (6500), ignored for standard output, whose records are then lost.
TEST_F(FaultSweep, FailedWaits) {
  struct Case {
    Call call;
    Stream stream;
    int k;
    std::string error_and_unit;  // empty: the run goes on
  } cases[] = {
      {Call::kWrite, Stream::kListing, 2, "F6421: WRITE(preflist.g)"},
      {Call::kRead, Stream::kInput, 2, "F6500: READ(in.dat)"},
      {Call::kWrite, Stream::kStdout, 1, ""},
  };
  for (const Case& c : cases) {
    for (int poll_error : {EINTR, ENOMEM, EINVAL}) {
      const std::string what = std::string(name_of(c.call)) + " " + name_of(c.stream) +
                               " not ready, then poll " + errno_name(poll_error);
      injector_.clear();
      injector_.add({c.call, c.stream, c.k, EAGAIN, false});
      injector_.add({Call::kPoll, c.stream, 1, poll_error, false});
      const Outcome o = run_child(dir_, true);
      EXPECT_EQ(injector_.calls(Call::kPoll, c.stream), poll_error == EINTR ? 2 : 1) << what;
      if (poll_error == EINTR) {
        expect_good_run(o, true, what);
      } else if (c.error_and_unit.empty()) {
        EXPECT_EQ(o.exit_status, 0) << what << "\n" << o.err;
        EXPECT_EQ(o.err, "") << what;
        EXPECT_EQ(o.listing, good_[true].listing) << what;
        EXPECT_TRUE(good_[true].out.ends_with(o.out)) << what;
        EXPECT_LT(o.out.size(), good_[true].out.size()) << what;
      } else {
        expect_failed_run(o, true, c.error_and_unit, what);
      }
    }
  }
}

// The listing's connection: every way it can fail is 6414, before anything
// reaches standard output and without leaving a file behind. Each errno is
// tried twice: every attempt refused (a file that exists but cannot be
// reached), and only the creating attempts refused while the read-only one
// meets the absent file for real (a file that cannot be created).
TEST_F(FaultSweep, ListingOpens) {
  constexpr int kOpenErrors[] = {ENOSPC, EDQUOT, EIO,     EACCES, EPERM,     EROFS,
                                 ELOOP,  ENOENT, ENOTDIR, EMFILE, ENFILE,    ENAMETOOLONG,
                                 EISDIR, ENXIO,  ETXTBSY, ENOMEM, EOVERFLOW, EFBIG};
  for (int error : kOpenErrors) {
    for (bool read_only_attempt_real : {false, true}) {
      const std::string what = std::string("listing opens ") + strerror(error) +
                               (read_only_attempt_real ? ", creation only" : "");
      injector_.clear();
      if (read_only_attempt_real) {
        injector_.add({Call::kOpen, Stream::kListing, 1, error, false});
        injector_.add({Call::kOpen, Stream::kListing, 3, error, false});
      } else {
        injector_.add({Call::kOpen, Stream::kListing, 1, error, true});
      }
      const Outcome o = run_child(dir_, true);
      EXPECT_EQ(injector_.calls(Call::kOpen, Stream::kListing), 3) << what;
      expect_failed_run(o, true, "F6414: OPEN(preflist.g)", what);
      EXPECT_FALSE(o.listing_exists) << what;
      EXPECT_EQ(o.out, "") << what;
    }
  }
  // An interrupted open is tried again.
  for (int error : {EINTR, EAGAIN}) {
    expect_good_run(run_with({Call::kOpen, Stream::kListing, 1, error, false}, true), true,
                    std::string("listing open ") + errno_name(error));
  }
}

// A lock that the file system refuses is gone without.
TEST_F(FaultSweep, ListingLock) {
  for (int error : kErrors) {
    expect_good_run(run_with({Call::kLock, Stream::kListing, 1, error, !is_transient(error)}, true),
                    true, std::string("lock ") + errno_name(error));
  }
  for (int error : {ENOLCK, EOPNOTSUPP, EINVAL}) {
    expect_good_run(run_with({Call::kLock, Stream::kListing, 1, error, true}, true), true,
                    std::string("lock ") + strerror(error));
  }
}

// Standard output, records: those that the device refuses for want of
// space, or whose access is refused, end the run; other failures are
// ignored. With a batch or without, the listing keeps the line of every
// block decoded before the failure, and a failed batch is reported where its
// first record was written: the echo for the first batch, a progress line
// for the second.
TEST_F(FaultSweep, StandardOutputRecords) {
  std::string first_record_report[2];
  for (bool batching : {false, true}) {
    const int n = static_cast<int>(stdout_writes_[batching].size());
    // Without a batch there is a write per progress record, and the ones in
    // the middle are all alike: the first few, one in the middle and the
    // last few stand for them. The last three writes are the bytes outside
    // the record rules (StandardOutputUncheckedBytes).
    const int records = n - kUncheckedWrites;
    for (int k = 1; k <= records; ++k) {
      if (k > 3 && k < records - 3 && k != records / 2) continue;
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
          if (error == EIO) {
            EXPECT_EQ(o.exit_status, 0) << what << "\n" << o.err;
            EXPECT_EQ(o.err, "") << what;
            EXPECT_EQ(o.listing, good_[batching].listing) << what;
            continue;
          }
          expect_failed_run(o, batching, no_space_or_refused(error) + ": WRITE(CON)", what);
          // The failing record's block was decoded, and every block before it.
          EXPECT_EQ(date_lines(o.listing), decoded_at_write(batching, k)) << what;
          if (k == 1 && error == ENOSPC && !from_then_on) first_record_report[batching] = o.err;
        }
      }
    }
  }
  // The first write carries the echo alone, or a batch that begins with it.
  EXPECT_FALSE(first_record_report[false].empty());
  EXPECT_EQ(first_record_report[true], first_record_report[false]);
}

// A batch that begins with a progress line is reported at the statement
// that wrote that line, exactly as the line's own write is without a batch,
// and not where the batch happened to be flushed.
TEST_F(FaultSweep, RefusedBatchNamesItsFirstProgressLine) {
  const std::string& second = stdout_writes_[true][1];
  const int unbatched_k = second_batch_block_ + 1;
  ASSERT_TRUE(stdout_writes_[false][static_cast<std::size_t>(unbatched_k - 1)].starts_with(
      second.substr(0, kProgressStart.size() + 8)));
  for (int error : {ENOSPC, EACCES}) {
    const std::string what = std::string("second batch ") + errno_name(error);
    const Outcome batched = run_with({Call::kWrite, Stream::kStdout, 2, error, false}, true);
    const Outcome alone =
        run_with({Call::kWrite, Stream::kStdout, unbatched_k, error, false}, false);
    expect_failed_run(batched, true, no_space_or_refused(error) + ": WRITE(CON)", what);
    EXPECT_EQ(batched.err, alone.err) << what;
    EXPECT_EQ(batched.err.find("console.cpp"), std::string::npos) << what << "\n" << batched.err;
    // Every block was decoded before the batch was written; what reached
    // standard output is the first batch, and the owed line end at the end.
    EXPECT_EQ(date_lines(batched.listing), kBlocks) << what;
    EXPECT_EQ(batched.listing, good_[true].listing) << what;
    const std::size_t first_batch = good_[true].out.find(second);
    ASSERT_NE(first_batch, std::string::npos);
    EXPECT_EQ(batched.out, good_[true].out.substr(0, first_batch) + "\r\n") << what;
  }
}

// Standard output, bytes outside the record rules (the line end before the
// stop, the stop message, the line end owed at the end of the run): their
// failures are ignored, and a batch changes nothing of the outcome.
// Standard output, standard error, exit status and listing are the same
// with and without the batch, and are those of the good run less the
// refused bytes.
TEST_F(FaultSweep, StandardOutputUncheckedBytes) {
  const std::string pieces[kUncheckedWrites] = {"\r\n", "Stop - Program terminated.\r\n", "\r\n"};
  std::size_t tail = 0;
  for (const std::string& piece : pieces) tail += piece.size();
  for (bool batching : {false, true}) {
    const std::vector<std::string>& writes = stdout_writes_[batching];
    ASSERT_GE(writes.size(), std::size_t{kUncheckedWrites} + 2);
    for (int i = 0; i < kUncheckedWrites; ++i) {
      EXPECT_EQ(writes[writes.size() - kUncheckedWrites + static_cast<std::size_t>(i)], pieces[i]);
    }
  }
  const std::string& good_out = good_[false].out;
  ASSERT_EQ(good_[true].out, good_out);
  const std::string head = good_out.substr(0, good_out.size() - tail);
  for (int i = 0; i < kUncheckedWrites; ++i) {
    for (int error : kErrors) {
      for (bool from_then_on : {false, true}) {
        if (is_transient(error) && from_then_on) continue;
        const std::string what = std::string("unchecked piece ") + std::to_string(i + 1) + " " +
                                 errno_name(error) + (from_then_on ? " from then on" : "");
        Outcome o[2];
        for (bool batching : {false, true}) {
          const int k =
              static_cast<int>(stdout_writes_[batching].size()) - kUncheckedWrites + i + 1;
          o[batching] = run_with({Call::kWrite, Stream::kStdout, k, error, from_then_on}, batching);
        }
        EXPECT_EQ(o[true].out, o[false].out) << what;
        EXPECT_EQ(o[true].err, o[false].err) << what;
        EXPECT_EQ(o[true].exit_status, o[false].exit_status) << what;
        EXPECT_EQ(o[true].listing, o[false].listing) << what;
        std::string expected = head;
        for (int j = 0; j < kUncheckedWrites; ++j) {
          const bool refused = j == i || (from_then_on && j > i);
          if (!refused || is_transient(error)) expected += pieces[j];
        }
        EXPECT_EQ(o[false].out, expected) << what;
        EXPECT_EQ(o[false].err, "") << what;
        EXPECT_EQ(o[false].exit_status, 0) << what;
        EXPECT_EQ(o[false].listing, good_[false].listing) << what;
      }
    }
  }
}

// The signals' set-up at start: when any of its calls is refused, the run
// ends before it touches a file, with the system's refusal of the console's
// connection; it never goes on in a state where a signal could end it
// without a report.
TEST_F(FaultSweep, SignalSetUp) {
  const int changes = count(true, Call::kSigaction, Stream::kProcess);
  ASSERT_GE(changes, 6);  // SIGPIPE, SIGXFSZ, SIGALRM, and each interrupt asked
  ASSERT_EQ(count(true, Call::kSigprocmask, Stream::kProcess), 1);
  for (Call call : {Call::kSigaction, Call::kSigprocmask}) {
    const int calls = call == Call::kSigaction ? changes : 1;
    for (int k = 1; k <= calls; ++k) {
      for (int error : {EINVAL, EFAULT}) {
        const std::string what =
            std::string(name_of(call)) + " " + std::to_string(k) + " " + strerror(error);
        const Outcome o = run_with({call, Stream::kProcess, k, error, false}, true);
        expect_failed_run(o, true, "F6412: OPEN(CON)", what);
        EXPECT_EQ(o.out, "") << what;
        EXPECT_FALSE(o.listing_exists) << what;
        EXPECT_EQ(injector_.calls(Call::kOpen, Stream::kInput), 0) << what;
      }
    }
  }
}

// A standard stream that is closed at start is connected to the null
// device; when that cannot be opened, the run ends before it opens a file of
// its own, with the open's report.
TEST_F(FaultSweep, NullDeviceForAClosedStream) {
  struct Case {
    int error;
    const char* error_and_unit;
  } cases[] = {
      {ENOENT, "F6416: OPEN(/dev/null)"},
      {EACCES, "F6414: OPEN(/dev/null)"},
      {EMFILE, "F6412: OPEN(/dev/null)"},
  };
  injector_.clear();
  expect_good_run(run_child(dir_, true, true), true, "standard input closed");
  const int opens = injector_.calls(Call::kOpen, Stream::kOther);
  ASSERT_EQ(opens, 1);
  for (const Case& c : cases) {
    injector_.clear();
    injector_.add({Call::kOpen, Stream::kOther, 1, c.error, false});
    const Outcome o = run_child(dir_, true, true);
    expect_failed_run(o, true, c.error_and_unit, strerror(c.error));
    EXPECT_EQ(o.out, "") << strerror(c.error);
    EXPECT_FALSE(o.listing_exists) << strerror(c.error);
    EXPECT_EQ(injector_.calls(Call::kOpen, Stream::kInput), 0) << strerror(c.error);
  }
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

// ---------------------------------------------------------------------------
// The way out of a run that a signal ends. The signal comes where it hurts:
// the process raises it itself, inside a chosen call of the table.

// Whether `fd` is open on the file `name` of the working directory.
bool is_open_on(int fd, const char* name) {
  char link[32];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* base = std::strrchr(target, '/');
  return base != nullptr && std::strcmp(base + 1, name) == 0;
}

// State of the entries below, in the child; set by the test before the
// child starts.
int input_signalled = 0;  // the input's read has been interrupted
int hang_report_fd = -1;  // where the hanging write says it was reached

// The input's first read at or past block 129 is interrupted by SIGTERM,
// as if the signal had come from outside at that moment: the blocks before
// it are decoded, and standard output's batch holds their progress lines,
// more than a pipe buffer of them.
ssize_t read_interrupted_by_sigterm(int fd, void* buffer, size_t size) {
  constexpr off_t kSignalAt = off_t{128} * 4096;
  if (is_open_on(fd, "in.dat") && input_signalled == 0 && lseek(fd, 0, SEEK_CUR) >= kSignalAt) {
    input_signalled = 1;
    raise(SIGTERM);
    errno = EINTR;
    return -1;
  }
  return kRealSystemCalls.read(fd, buffer, size);
}

// Once waits are given up, every write sleeps until a signal interrupts
// it, as a write to a file system that no longer answers does: no wait the
// program gives up covers it.
ssize_t write_hanging_on_the_way_out(int fd, const void* buffer, size_t size) {
  if (!waits_given_up()) return kRealSystemCalls.write(fd, buffer, size);
  if (hang_report_fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(hang_report_fd, "!", 1);
    hang_report_fd = -1;
  }
  pause();
  errno = EINTR;
  return -1;
}

// The signal comes while the end of the run closes the listing: inside its
// last write, or inside its close.
ssize_t listing_write_with_sigterm(int fd, const void* buffer, size_t size) {
  if (is_open_on(fd, "preflist.g")) raise(SIGTERM);
  return kRealSystemCalls.write(fd, buffer, size);
}
int listing_close_with_sigterm(int fd) {
  if (is_open_on(fd, "preflist.g")) raise(SIGTERM);
  return kRealSystemCalls.close(fd);
}

// Where the `n`-th progress line of `out` ends, or 0.
std::size_t end_of_progress_line(const std::string& out, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = out.find("rec #", at);
    if (at == std::string::npos) return 0;
    at = out.find('\r', at) + 1;
  }
  return at;
}

// The program's watchdog ends the process this long after the first
// signal, whatever it is doing.
constexpr std::chrono::seconds kGrace{2};

// The way out hangs in a write. The first signal, SIGTERM, is the one the
// process dies by, and its watchdog ends the process within the grace,
// although SIGINT and SIGHUP keep coming all the while: a later signal
// neither takes the first one's place nor puts the end off.
TEST(WayOut, WatchdogEndsAHangingWayOutByTheFirstSignal) {
  ScratchDir dir;
  dir.write("in.dat", input_blocks());
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  input_signalled = 0;
  hang_report_fd = report[1];
  Child run = start_child(dir, true, {}, [] {
    sys.read = read_interrupted_by_sigterm;
    sys.write = write_hanging_on_the_way_out;
  });
  hang_report_fd = -1;
  close(report[1]);
  pollfd reached{report[0], POLLIN, 0};
  const bool hangs =
      run.wait_until([&] { return poll(&reached, 1, 0) == 1 && (reached.revents & POLLIN) != 0; });
  close(report[0]);
  ASSERT_TRUE(hangs) << "the way out never wrote";

  using std::chrono::steady_clock;
  const auto hang_start = steady_clock::now();
  // Far longer than the grace with room to spare: a watchdog that each
  // signal set again would not end the process while they come.
  constexpr std::chrono::seconds kSignalsFor{12};
  const int later[] = {SIGINT, SIGHUP};
  for (int i = 0; run.running() && steady_clock::now() - hang_start < kSignalsFor; ++i) {
    run.send(later[i % 2]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto took = steady_clock::now() - hang_start;
  const ChildResult r = run.wait_within(scaled(std::chrono::seconds(5)));
  EXPECT_TRUE(r.ended_by_signal(SIGTERM)) << "exit status " << r.exit_status;
  // One more second than the grace, for the time the test takes to see
  // the end; two more for a loaded machine.
  EXPECT_LT(took, kGrace + scaled(std::chrono::seconds(3)))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// Without a watchdog to end it, the way out still ends, at once: standard
// output a pipe with room for less than the batch that its end must write.
// Once waits are given up the batch goes out one pipe buffer at a time,
// each only when poll() says it fits, and the poll that says it does not
// returns at once; then the process ends by the signal.
TEST(WayOut, GivenUpWaitsNeverBlockWithoutTheWatchdog) {
  ScratchDir dir;
  dir.write("in.dat", input_blocks());
  const Outcome good = run_child(dir, true);
  ASSERT_EQ(good.exit_status, 0) << good.err;

  // Two pages, the first already full: there is room for one pipe buffer,
  // far less than the batch.
  const std::string full_page(PIPE_BUF, '#');
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(out[1], F_SETPIPE_SZ, 2 * PIPE_BUF), 2 * PIPE_BUF);
  ASSERT_EQ(write(out[1], full_page.data(), full_page.size()), PIPE_BUF);
  ChildSetup setup;
  setup.stdout_fd = out[1];
  input_signalled = 0;
  Child run = start_child(dir, true, setup, [] {
    sys.read = read_interrupted_by_sigterm;
    sys.alarm = [](unsigned) -> unsigned { return 0; };
  });
  close(out[1]);
  const ChildResult r = run.wait();
  std::string shown;
  char piece[4096];
  for (ssize_t n; (n = read(out[0], piece, sizeof piece)) > 0;) {
    shown.append(piece, static_cast<std::size_t>(n));
  }
  close(out[0]);
  EXPECT_TRUE(r.ended_by_signal(SIGTERM)) << "exit status " << r.exit_status << "\n" << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_GT(good.out.size(), std::size_t{PIPE_BUF});
  ASSERT_TRUE(shown.starts_with(full_page));
  shown.erase(0, full_page.size());
  EXPECT_EQ(shown, good.out.substr(0, PIPE_BUF));
  // The listing, a regular file, has the line of every block decoded, so
  // it tells how much the batch held when the signal came: more than there
  // was room for.
  const std::string listing = dir.read("preflist.g");
  EXPECT_TRUE(good.listing.starts_with(listing));
  EXPECT_LT(listing.size(), good.listing.size());
  EXPECT_GT(end_of_progress_line(good.out, date_lines(listing)), std::size_t{PIPE_BUF});
}

// A signal that comes while the end of the run closes the listing ends the
// process by that signal once the end of the run is done, with every byte
// of the good run written.
TEST(WayOut, SignalWhileTheListingIsClosedEndsTheProcessByIt) {
  struct Case {
    const char* what;
    void (*adjust)();
  } cases[] = {
      {"in the listing's last write", [] { sys.write = listing_write_with_sigterm; }},
      {"in the listing's close", [] { sys.close = listing_close_with_sigterm; }},
  };
  ScratchDir dir;
  // Fewer lines than the listing holds back: its one write is at the end.
  dir.write("in.dat", listed_blocks(3));
  const Outcome good = run_child(dir, true);
  ASSERT_EQ(good.exit_status, 0) << good.err;
  ASSERT_EQ(good.listing, listing_of_listed_blocks(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildResult r = start_child(dir, true, {}, c.adjust).wait();
    EXPECT_TRUE(r.ended_by_signal(SIGTERM)) << "exit status " << r.exit_status << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, good.out);
    EXPECT_EQ(dir.read("preflist.g"), good.listing);
  }
}

}  // namespace
}  // namespace prefscan::testing
