// The main program run in a child process with its system-call seam set, for
// the cases a real file cannot produce on demand: a read that fails in the
// middle of the input, writes that come up short, a block loop that runs
// through its bound, and a mapped input that cannot be mapped, is cut
// shorter or grows during the run, or has a page that cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "block_builder.h"
#include "driver/program.h"
#include "driver/state.h"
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
using testing::kListingHeader;
using testing::listed_blocks;
using testing::listing_of_listed_blocks;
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

// The input is not mapped: read() brings it in, as it does for a pipe.
void* no_mapping(void*, size_t, int, int, int, off_t) {
  errno = ENODEV;
  return MAP_FAILED;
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
  dir.write("in.dat", listed_blocks(70));
  const ChildResult r = run_in_child(dir, "in.dat", [] {
    sys.read = fourth_read_fails;
    sys.mmap = no_mapping;
  });
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("run-time error F6500: READ(in.dat)\r\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("rec #      21"), std::string::npos);
  EXPECT_EQ(r.out.find("rec #      22"), std::string::npos);
  EXPECT_EQ(r.out.find("Stop"), std::string::npos);
  EXPECT_EQ(dir.read("preflist.g"), listing_of_listed_blocks(21));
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

// A signal that comes just as held bytes are about to be written (the
// write it interrupts has taken nothing yet) ends the run only after they
// are written: the listing's held lines, and standard output's batch of
// progress lines, reach their files, and each stream holds exactly the
// blocks the other shows.
int signalled_fd = -1;  // the stream whose first write the signal interrupts
bool signal_sent = false;
ssize_t signal_at_first_write(int fd, const void* buffer, size_t size) {
  const bool listing_write = signalled_fd < 0 && fd > STDERR_FILENO;
  if (!signal_sent && (fd == signalled_fd || listing_write)) {
    signal_sent = true;
    raise(SIGTERM);
    errno = EINTR;
    return -1;
  }
  return ::write(fd, buffer, size);
}

TEST(Driver, SignalJustBeforeAWriteOfHeldBytesCostsThemNothing) {
  struct Case {
    const char* what;
    int fd;
    int blocks_before;  // blocks decoded when the held bytes are first written
  } cases[] = {
      {"listing", -1, 36},  // 1024 bytes hold the header and 36 lines
      {"standard output", STDOUT_FILENO, 1000},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("in.dat", listed_blocks(1200));
    const ChildResult r = run_in_child(dir, "in.dat", [&c] {
      signalled_fd = c.fd;
      sys.write = signal_at_first_write;
    });
    EXPECT_TRUE(r.ended_by_signal(SIGTERM)) << c.what << ": " << r.exit_status << r.err;
    const std::string listing = dir.read("preflist.g");
    const int listed = testing::count_of(listing, testing::kListedLine);
    EXPECT_EQ(listing, listing_of_listed_blocks(listed)) << c.what;
    EXPECT_GE(listed, c.blocks_before) << c.what;
    EXPECT_EQ(testing::count_of(r.out, "Decoding preface:"), listed) << c.what;
    EXPECT_TRUE(r.out.ends_with("\r\r\n")) << c.what;
  }
}

}  // namespace
}  // namespace prefscan

namespace prefscan {
namespace {

// The mapped input. Windows are 256 blocks; the input has three, the last
// one short, of blocks that are all listed and differ from each other, and
// whose last byte is not 0.
constexpr int kMappedBlocks = 700;
constexpr int kWindowBlocks = 256;

BlockBuilder mapped_block(int i) {
  BlockBuilder b = BlockBuilder::type9({0, 4, 1, 0, 0, i / 100 % 10, i / 10 % 10, 3, 5, 9, i % 10});
  for (int k = 100; k <= 4096; k += 97) b.byte(k, 0x5A ^ (i & 0xFF));
  return b.byte(4096, 0xA5);
}

std::string mapped_input(int blocks) {
  std::string all;
  for (int i = 0; i < blocks; ++i) all += mapped_block(i).str();
  return all;
}

// The run over the first `blocks` blocks, read with read().
ChildResult run_read(int blocks) {
  ScratchDir dir;
  dir.write("in.dat", mapped_input(blocks));
  return run_in_child(dir, "in.dat", [] { sys.mmap = no_mapping; });
}

// Where two long outputs part, for a short message.
std::string difference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  if (at == got.size() && at == want.size()) return "";
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at byte " + std::to_string(at) + ": \"" + got.substr(at, 60) +
         "\" against \"" + want.substr(at, 60) + "\"";
}

void expect_same_run(const ChildResult& r, const ScratchDir& dir, const ChildResult& want,
                     const std::string& want_listing, const std::string& what) {
  EXPECT_EQ(r.exit_status, want.exit_status) << what << "\n" << r.err;
  EXPECT_EQ(difference(r.out, want.out), "") << what << ": standard output";
  EXPECT_EQ(r.err, want.err) << what;
  EXPECT_EQ(difference(dir.read("preflist.g"), want_listing), "") << what << ": listing";
}

// What the test's hooks act on, in the child.
int input_maps = 0;  // mmap calls of the input so far
int act_at_map = 0;  // the one the hook acts at
off_t cut_to = 0;    // the size the input is cut to there

void* map_then_cut(void* at, size_t length, int protection, int flags, int fd, off_t offset) {
  void* p = ::mmap(at, length, protection, flags, fd, offset);
  if (fd >= 0 && ++input_maps == act_at_map && ::truncate("in.dat", cut_to) != 0) _exit(125);
  return p;
}

void* map_fails_at(void* at, size_t length, int protection, int flags, int fd, off_t offset) {
  if (fd >= 0 && ++input_maps == act_at_map)
    return no_mapping(at, length, protection, flags, fd, offset);
  return ::mmap(at, length, protection, flags, fd, offset);
}

// Counts of the child's calls, in memory it shares with the test.
struct CallCounts {
  int fstat = 0;
  int mmap = 0;
  int read = 0;
};
CallCounts* shared_counts() {
  static auto* counts = static_cast<CallCounts*>(::mmap(
      nullptr, sizeof(CallCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  return counts;
}

// A mapped input costs a few system calls per window, none per block: the
// pages of each block and the page after it tell whether the file holds
// the block whole. Only the file's last block, which has no page after it,
// is read by read(), which then meets the end of the file.
TEST(MappedInput, TakesNoSystemCallPerBlock) {
  ScratchDir dir;
  dir.write("in.dat", mapped_input(kMappedBlocks));
  *shared_counts() = {};
  const ChildResult r = run_in_child(dir, "in.dat", [] {
    sys.fstat = [](int fd, struct stat* status) {
      if (fd == input.fd) ++shared_counts()->fstat;
      return ::fstat(fd, status);
    };
    sys.mmap = [](void* at, size_t length, int protection, int flags, int fd, off_t offset) {
      if (fd >= 0) ++shared_counts()->mmap;
      return ::mmap(at, length, protection, flags, fd, offset);
    };
    sys.read = [](int fd, void* buffer, size_t size) {
      if (fd == input.fd) ++shared_counts()->read;
      return ::read(fd, buffer, size);
    };
  });
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const int windows = (kMappedBlocks + kWindowBlocks - 1) / kWindowBlocks;
  EXPECT_EQ(shared_counts()->mmap, windows);
  EXPECT_LE(shared_counts()->read, 2);
  EXPECT_LE(shared_counts()->fstat, 2 * windows + 4);
}

TEST(MappedInput, GivesWhatReadGivesAndFallsBackToReadWhenAWindowCannotBeMapped) {
  const ChildResult want = run_read(kMappedBlocks);
  ScratchDir read_dir;
  read_dir.write("in.dat", mapped_input(kMappedBlocks));
  const std::string want_listing = [&] {
    (void)run_in_child(read_dir, "in.dat", [] { sys.mmap = no_mapping; });
    return read_dir.read("preflist.g");
  }();
  ASSERT_EQ(want.exit_status, 0) << want.err;
  // 0: every window is mapped; k: the k-th cannot be, and read() goes on
  // from its first block.
  for (int failing : {0, 1, 2, 3}) {
    ScratchDir dir;
    dir.write("in.dat", mapped_input(kMappedBlocks));
    const ChildResult r = run_in_child(dir, "in.dat", [failing] {
      act_at_map = failing;
      sys.mmap = map_fails_at;
    });
    expect_same_run(r, dir, want, want_listing, "window " + std::to_string(failing) + " fails");
  }
  // Without a bus-error handler a mapped byte that cannot be read would end
  // the process without a report: nothing is mapped, and the input is read.
  ScratchDir dir;
  dir.write("in.dat", mapped_input(kMappedBlocks));
  const ChildResult r = run_in_child(dir, "in.dat", [] {
    sys.sigaction = [](int number, const struct sigaction* action, struct sigaction* old) {
      if (number == SIGBUS && action != nullptr) {
        errno = EINVAL;
        return -1;
      }
      return ::sigaction(number, action, old);
    };
  });
  expect_same_run(r, dir, want, want_listing, "no bus-error handler");
}

// A look at the input's size that fails, wherever it comes, changes
// nothing (the input is read instead, or the block was read whole); a
// seek that fails when read() takes over is a failed read.
int failing_fstat = 0;
int fstat_fails_once(int fd, struct stat* status) {
  if (fd == input.fd && --failing_fstat == 0) {
    errno = EIO;
    return -1;
  }
  return ::fstat(fd, status);
}

TEST(MappedInput, FailedLookAtTheSizeChangesNothing) {
  const ChildResult want = run_read(kMappedBlocks);
  ScratchDir want_dir;
  want_dir.write("in.dat", mapped_input(kMappedBlocks));
  (void)run_in_child(want_dir, "in.dat", [] {});
  // Two when connected, one for each of three windows, one for the last
  // block, one for the window past the end.
  for (int k = 1; k <= 7; ++k) {
    ScratchDir dir;
    dir.write("in.dat", mapped_input(kMappedBlocks));
    const ChildResult r = run_in_child(dir, "in.dat", [k] {
      failing_fstat = k;
      sys.fstat = fstat_fails_once;
    });
    expect_same_run(r, dir, want, want_dir.read("preflist.g"), "fstat " + std::to_string(k));
  }
  ScratchDir dir;
  dir.write("in.dat", mapped_input(kMappedBlocks));
  const ChildResult r = run_in_child(dir, "in.dat", [] {
    act_at_map = 2;
    sys.mmap = map_fails_at;
    sys.lseek = [](int, off_t, int) -> off_t {
      errno = EIO;
      return -1;
    };
  });
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("run-time error F6500: READ(in.dat)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("rec #     256"), std::string::npos);
  EXPECT_EQ(r.out.find("rec #     257"), std::string::npos);
}

// The input cut shorter after a window was mapped: the run ends at the new
// end of the file as a read would find it there, with every block that the
// file still holds whole and nothing of the block it now holds in part; a
// cut behind the blocks already handed out ends the run at the next block.
TEST(MappedInput, FileCutShorterEndsTheRunAtItsNewEnd) {
  struct Case {
    int at_map;  // the window mapped just before the cut
    off_t cut;   // the new size
    int blocks_shown;
  } cases[] = {
      {2, 300 * 4096, 300},
      {2, 300 * 4096 + 100, 300},
      {2, 300 * 4096 + 1, 300},
      {2, 300 * 4096 + 4095, 300},
      {2, 256 * 4096, 256},
      {2, 256 * 4096 + 7, 256},
      {2, 512 * 4096 - 1, 511},
      {2, 512 * 4096, 512},
      {2, 512 * 4096 + 5, 512},
      {2, 100 * 4096, 256},
      {2, 0, 256},
      {1, 1, 0},
      {1, 255 * 4096 + 9, 255},
      {3, 600 * 4096 + 2048, 600},
  };
  for (const Case& c : cases) {
    const std::string what =
        "cut to " + std::to_string(c.cut) + " after map " + std::to_string(c.at_map);
    ScratchDir want_dir;
    want_dir.write("in.dat", mapped_input(c.blocks_shown));
    const ChildResult want = run_in_child(want_dir, "in.dat", [] { sys.mmap = no_mapping; });
    ScratchDir dir;
    dir.write("in.dat", mapped_input(kMappedBlocks));
    const ChildResult r = run_in_child(dir, "in.dat", [c] {
      act_at_map = c.at_map;
      cut_to = c.cut;
      sys.mmap = map_then_cut;
    });
    expect_same_run(r, dir, want, want_dir.read("preflist.g"), what);
  }
}

// Nothing of a block the file holds only in part is looked at: a block cut
// after the window was mapped, whose first bytes would end the run inside
// PREFCH (a packed hour digit of 10), is the end of the file as read()
// finds it there, not a failure of its field.
TEST(MappedInput, BlockCutShorterIsNeverDecoded) {
  std::string input = mapped_input(300);
  input += BlockBuilder().bytes(1, {3, 60, 255, 0x01, 0x18, 0x05}).byte(9, 0x1A).str();
  input += mapped_input(kMappedBlocks).substr(301 * 4096);
  ScratchDir want_dir;
  want_dir.write("in.dat", mapped_input(300));
  const ChildResult want = run_in_child(want_dir, "in.dat", [] { sys.mmap = no_mapping; });
  ASSERT_EQ(want.exit_status, 0);
  ScratchDir dir;
  dir.write("in.dat", input);
  const ChildResult r = run_in_child(dir, "in.dat", [] {
    act_at_map = 2;
    cut_to = 300 * 4096 + 2048;
    sys.mmap = map_then_cut;
  });
  expect_same_run(r, dir, want, want_dir.read("preflist.g"), "cut inside a failing block");
}

// A size that runs ahead of the data (a network file system just after
// another client cut the file, attributes that lag): the blocks end where
// read() finds the end of the file, and the block that the data holds only
// in part is neither shown nor listed.
TEST(MappedInput, SizeAheadOfTheDataEndsWhereTheDataEnds) {
  for (const off_t extra : {off_t{10} * 4096, off_t{4096} - 100, off_t{300} * 4096}) {
    ScratchDir want_dir;
    want_dir.write("in.dat", mapped_input(kMappedBlocks));
    const ChildResult want = run_in_child(want_dir, "in.dat", [] { sys.mmap = no_mapping; });
    ScratchDir dir;
    dir.write("in.dat", mapped_input(kMappedBlocks) + std::string(100, '\x7f'));
    static off_t lie;
    lie = extra;
    const ChildResult r = run_in_child(dir, "in.dat", [] {
      sys.fstat = [](int fd, struct stat* status) {
        const int result = ::fstat(fd, status);
        if (result == 0 && fd == input.fd) status->st_size += lie;
        return result;
      };
    });
    expect_same_run(r, dir, want, want_dir.read("preflist.g"),
                    "size ahead by " + std::to_string(extra));
  }
}

// A page of a block that cannot be read (here: in every window that covers
// block 301, its page is replaced by a page of an empty file, whose reads
// fail as an I/O error's would) is left to read(), which knows whether the
// file can give it. A disk that cannot give the page fails read() there
// too: a failed read of that block, reported as a failed read() is, after
// the blocks before it. A page that read() can give after all is read.
constexpr off_t kBadPage = 300 * 4096;

void* map_with_a_bad_page(void* at, size_t length, int protection, int flags, int fd,
                          off_t offset) {
  void* p = ::mmap(at, length, protection, flags, fd, offset);
  if (fd < 0 || p == MAP_FAILED || kBadPage < offset ||
      kBadPage >= offset + static_cast<off_t>(length)) {
    return p;
  }
  const int empty = ::open("empty.dat", O_RDONLY | O_CREAT, 0644);
  if (empty < 0 || ::mmap(static_cast<char*>(p) + (kBadPage - offset), 4096, PROT_READ,
                          MAP_SHARED | MAP_FIXED, empty, 0) == MAP_FAILED) {
    _exit(125);
  }
  ::close(empty);
  return p;
}

// read() of the input as from a disk whose page at kBadPage fails: the
// bytes before it arrive, and a read that starts at it fails.
ssize_t read_with_a_bad_page(int fd, void* buffer, size_t size) {
  if (fd <= STDERR_FILENO) return ::read(fd, buffer, size);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at <= kBadPage && kBadPage < at + static_cast<off_t>(size)) {
    if (at == kBadPage) {
      errno = EIO;
      return -1;
    }
    size = static_cast<size_t>(kBadPage - at);
  }
  return ::read(fd, buffer, size);
}

TEST(MappedInput, PageThatCannotBeReadIsAFailedReadOfItsBlock) {
  ScratchDir dir;
  dir.write("in.dat", mapped_input(kMappedBlocks));
  const ChildResult r = run_in_child(dir, "in.dat", [] {
    sys.mmap = map_with_a_bad_page;
    sys.read = read_with_a_bad_page;
  });
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find(" : run-time error F6500: READ(in.dat)\r\n- read failed\r\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("rec #     300"), std::string::npos);
  EXPECT_EQ(r.out.find("rec #     301"), std::string::npos);
  EXPECT_EQ(r.out.find("Stop"), std::string::npos);
  ScratchDir want_dir;
  want_dir.write("in.dat", mapped_input(300));
  (void)run_in_child(want_dir, "in.dat", [] {});
  EXPECT_EQ(difference(dir.read("preflist.g"), want_dir.read("preflist.g")), "");
  // The same report, statement and traceback as a failed read().
  ScratchDir read_dir;
  read_dir.write("in.dat", mapped_input(70));
  const ChildResult failed_read = run_in_child(read_dir, "in.dat", [] {
    sys.read = fourth_read_fails;
    sys.mmap = no_mapping;
  });
  EXPECT_EQ(r.err, failed_read.err);

  // Only the mapping failed: read() gives the page, and the run is the
  // good one.
  const ChildResult want = run_read(kMappedBlocks);
  ScratchDir good_read_dir;
  good_read_dir.write("in.dat", mapped_input(kMappedBlocks));
  const ChildResult recovered =
      run_in_child(good_read_dir, "in.dat", [] { sys.mmap = map_with_a_bad_page; });
  ScratchDir want_listing_dir;
  want_listing_dir.write("in.dat", mapped_input(kMappedBlocks));
  (void)run_in_child(want_listing_dir, "in.dat", [] { sys.mmap = no_mapping; });
  expect_same_run(recovered, good_read_dir, want, want_listing_dir.read("preflist.g"),
                  "a page only the mapping fails");
}

// Blocks added while the run goes on are read, as read() would read them.
TEST(MappedInput, FileThatGrowsIsReadToItsNewEnd) {
  const ChildResult want = run_read(kMappedBlocks + 300);
  ScratchDir dir;
  dir.write("in.dat", mapped_input(kMappedBlocks));
  static std::string more;
  more = mapped_input(kMappedBlocks + 300).substr(kMappedBlocks * 4096);
  const ChildResult r = run_in_child(dir, "in.dat", [] {
    // Once the last window there was has been mapped.
    sys.mmap = [](void* at, size_t length, int protection, int flags, int fd, off_t offset) {
      void* p = ::mmap(at, length, protection, flags, fd, offset);
      if (fd >= 0 && ++input_maps == 3) {
        const int out = ::open("in.dat", O_WRONLY | O_APPEND);
        if (out < 0 || ::write(out, more.data(), more.size()) != static_cast<ssize_t>(more.size()))
          _exit(125);
        ::close(out);
      }
      return p;
    };
  });
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(difference(r.out, want.out), "");
}

// A bus error that is not a failed read of the window ends the process by
// the signal, as it would without the program's handler.
TEST(MappedInput, BusErrorElsewhereEndsTheProcess) {
  for (bool from_the_system : {true, false}) {
    ScratchDir dir;
    dir.write("in.dat", mapped_input(kMappedBlocks));
    dir.write("other.dat", std::string(8192, 'x'));
    const ChildResult r = run_in_child(dir, "in.dat", [from_the_system] {
      static bool system = from_the_system;
      system = from_the_system;
      sys.mmap = [](void* at, size_t length, int protection, int flags, int fd, off_t offset) {
        void* p = ::mmap(at, length, protection, flags, fd, offset);
        if (fd < 0 || ++input_maps != 2) return p;
        if (!system) raise(SIGBUS);
        // A mapping of another file, cut shorter, read past its end.
        const int other = ::open("other.dat", O_RDWR);
        void* q = ::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, other, 0);
        if (q == MAP_FAILED || ::ftruncate(other, 0) != 0) _exit(125);
        static_cast<void>(*static_cast<volatile char*>(q));
        return p;
      };
    });
    EXPECT_EQ(r.exit_status, 128 + SIGBUS) << (from_the_system ? "fault" : "raised");
    EXPECT_EQ(r.out.find("Stop"), std::string::npos);
  }
}

// Inputs that are not regular files with bytes are read, never mapped.
TEST(MappedInput, OtherInputsAreRead) {
  ScratchDir dir;
  const ChildResult r = run_in_child(dir, "/dev/zero", [] {
    MAXREC = 3;
    sys.mmap = [](void*, size_t, int, int, int fd, off_t) -> void* {
      if (fd >= 0) _exit(124);
      return MAP_FAILED;
    };
  });
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("rec #       3 type  0"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace prefscan
