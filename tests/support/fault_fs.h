// The fault file system (tests/support/faultfs) mounted for a test: one file
// whose reads fail or crawl and whose size lies, as a failing disk or a slow
// network mount does, below the page cache where no seam of the program
// reaches. The mount lives in a scratch directory and comes down on every
// way out of the test: at the end of its scope (a failed assertion
// included), when the test process is killed (the daemon is told to end
// with its parent), and when the daemon's lifetime runs out (a hang cannot
// keep it). The daemon unmounts on its way out; should it be killed
// instead, fusermount3 takes the mount down after it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace prefscan::testing {

struct FaultFsSetup {
  // The bytes of the served file.
  std::string data;
  // Bytes whose READ requests fail with EIO, once `good_reads` requests
  // touching them have been answered well.
  struct BadBytes {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    int good_reads = 0;
  };
  std::vector<BadBytes> bad;
  // Every READ request is answered this much later.
  std::chrono::milliseconds read_delay{0};
  // The size the file claims, when not that of `data`.
  std::optional<std::uint64_t> size;
  // Size queries of the file answered before they fail with EIO.
  std::optional<long> good_size_queries;
  // The kernel's read-ahead for the mount, when not its own choice: with 0
  // every READ request is for a page that a reader asked for.
  std::optional<unsigned> max_readahead;
  // Reads bypass the page cache: the file cannot be mapped shared, and a
  // READ request that touches a bad byte fails whole.
  bool direct_io = false;
  // The daemon ends itself this long after its start.
  std::chrono::milliseconds lifetime{120'000};
};

// One request of the file system's log.
struct FsRequest {
  enum class Kind { kOpen, kRead, kSizeQuery } kind = Kind::kOpen;
  std::uint64_t offset = 0;  // of a read
  std::uint64_t length = 0;  // asked for by a read
  bool failed = false;

  // A read that asked for any of [begin, end).
  bool reads(std::uint64_t begin, std::uint64_t end) const {
    return kind == Kind::kRead && offset < end && begin < offset + length;
  }
};

class FaultFsMount {
 public:
  // Mounts; mounted() and error() tell how that went.
  explicit FaultFsMount(const FaultFsSetup& setup);
  ~FaultFsMount();
  FaultFsMount(const FaultFsMount&) = delete;
  FaultFsMount& operator=(const FaultFsMount&) = delete;

  bool mounted() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // The path of the served file.
  std::string file() const { return mountpoint_ + "/data"; }
  const std::string& mountpoint() const { return mountpoint_; }
  // Every request served so far, in order.
  std::vector<FsRequest> requests() const;

 private:
  ScratchDir dir_;
  std::string mountpoint_;
  std::string error_;
  std::optional<Child> daemon_;
};

// Whether `path` is a mount point now (by the kernel's table, without
// touching the file system there).
bool is_mount_point(const std::string& path);
// Whether `path` stops being one within `limit` (scaled).
bool unmounted_within(const std::string& path, std::chrono::milliseconds limit);

// Empty when a fault file system can be mounted here; otherwise why not.
const std::string& fault_fs_unavailable();

// The tests that mount a fault file system: where none can be mounted they
// are skipped with the reason, or fail with it when PREFSCAN_REQUIRE_FUSE=1
// says this machine must run them (CI, as root).
class FaultFsTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace prefscan::testing
