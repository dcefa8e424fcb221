// The fault file system of the tests, read directly: each fault reaches a
// reader as the end-to-end tests on it take for granted, the requests it
// logs are the ones it served, and its mount comes down whichever way a
// test ends.
#include "fault_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "same_bytes.h"

namespace prefscan::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::uint64_t kPage = 4096;

// `pages` pages, each of a byte of its own, so that a page read from the
// wrong place shows.
std::string pages_of(int pages) {
  std::string bytes;
  for (int i = 0; i < pages; ++i) bytes.append(kPage, static_cast<char>('a' + i));
  return bytes;
}

// A descriptor of the served file, closed at the end of the scope.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

  // The bytes at `offset`, or the read's error.
  struct Read {
    std::string bytes;
    int error = 0;
  };
  Read read_at(std::uint64_t offset, std::size_t length) const {
    Read r;
    r.bytes.resize(length);
    const ssize_t n = pread(fd_, r.bytes.data(), length, static_cast<off_t>(offset));
    if (n < 0) {
      r.error = errno;
      r.bytes.clear();
    } else {
      r.bytes.resize(static_cast<std::size_t>(n));
    }
    return r;
  }
  // The size fstat reports, or -errno.
  long long size() const {
    struct stat st{};
    return fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : -errno;
  }

 private:
  int fd_;
};

using FaultFs = FaultFsTest;

TEST_F(FaultFs, FailsOnlyTheReadsThatTouchABadRange) {
  FaultFsSetup setup;
  setup.data = pages_of(8);
  // One byte inside page 2, and the whole of page 5.
  setup.bad = {{2 * kPage + 100, 1}, {5 * kPage, kPage}};
  setup.max_readahead = 0;  // a read of one page asks for that page alone
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  const OpenFile file(mount.file());
  ASSERT_GE(file.fd(), 0);
  for (int page = 0; page < 8; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const OpenFile::Read r = file.read_at(page * kPage, kPage);
    if (page == 2 || page == 5) {
      EXPECT_EQ(r.error, EIO);
    } else {
      EXPECT_EQ(r.error, 0);
      EXPECT_TRUE(same_bytes(r.bytes, setup.data.substr(page * kPage, kPage)));
    }
  }
  int failed = 0;
  for (const FsRequest& r : mount.requests()) {
    if (!r.failed) continue;
    ++failed;
    EXPECT_TRUE(r.reads(2 * kPage + 100, 2 * kPage + 101) || r.reads(5 * kPage, 6 * kPage))
        << "a failed read at " << r.offset;
  }
  EXPECT_GE(failed, 2);
}

// The page cache would answer a second read of the range without asking:
// its pages leave the cache at the request after the good read, so a read
// of them after that asks again, and fails.
TEST_F(FaultFs, RangeThatReadsWellOnceFailsWhenReadAgain) {
  FaultFsSetup setup;
  setup.data = pages_of(4);
  setup.bad = {{kPage, kPage, 1}};
  setup.max_readahead = 0;
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  const OpenFile file(mount.file());
  ASSERT_GE(file.fd(), 0);
  const OpenFile::Read first = file.read_at(kPage, kPage);
  EXPECT_EQ(first.error, 0);
  EXPECT_TRUE(same_bytes(first.bytes, setup.data.substr(kPage, kPage)));
  // Until another request comes, the cache still holds the page.
  const OpenFile::Read cached = file.read_at(kPage, kPage);
  EXPECT_EQ(cached.error, 0);
  EXPECT_TRUE(same_bytes(cached.bytes, setup.data.substr(kPage, kPage)));
  EXPECT_TRUE(
      same_bytes(file.read_at(2 * kPage, kPage).bytes, setup.data.substr(2 * kPage, kPage)));
  EXPECT_EQ(file.read_at(kPage, kPage).error, EIO);
  std::vector<bool> page_one_failed;
  for (const FsRequest& r : mount.requests()) {
    if (r.reads(kPage, 2 * kPage)) page_one_failed.push_back(r.failed);
  }
  ASSERT_FALSE(page_one_failed.empty());
  EXPECT_FALSE(page_one_failed.front()) << "the first read of the range failed";
  EXPECT_TRUE(page_one_failed.back());
}

TEST_F(FaultFs, ClaimsTheSizeItIsGivenWhileReadsEndWithTheData) {
  FaultFsSetup setup;
  setup.data = pages_of(2) + "tail";
  setup.size = setup.data.size() + 10 * kPage;
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  const OpenFile file(mount.file());
  ASSERT_GE(file.fd(), 0);
  EXPECT_EQ(file.size(), static_cast<long long>(*setup.size));
  const OpenFile::Read last = file.read_at(2 * kPage, kPage);
  EXPECT_EQ(last.error, 0);
  EXPECT_EQ(last.bytes, "tail");
  const OpenFile::Read beyond = file.read_at(6 * kPage, kPage);
  EXPECT_EQ(beyond.error, 0);
  EXPECT_EQ(beyond.bytes, "");
  // The short read does not change what the size queries say.
  EXPECT_EQ(file.size(), static_cast<long long>(*setup.size));
}

TEST_F(FaultFs, SizeQueriesFailOnceTheFirstOnesAreAnswered) {
  FaultFsSetup setup;
  setup.data = pages_of(2);
  setup.good_size_queries = 2;
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  const OpenFile file(mount.file());
  ASSERT_GE(file.fd(), 0);
  EXPECT_EQ(file.size(), 2 * static_cast<long long>(kPage));
  EXPECT_EQ(file.size(), 2 * static_cast<long long>(kPage));
  EXPECT_EQ(file.size(), -EIO);
  EXPECT_EQ(file.size(), -EIO);
  // The data itself still reads.
  EXPECT_TRUE(same_bytes(file.read_at(0, kPage).bytes, setup.data.substr(0, kPage)));
}

TEST_F(FaultFs, EveryReadIsAnsweredAfterTheDelay) {
  FaultFsSetup setup;
  setup.data = pages_of(2);
  setup.read_delay = milliseconds(300);
  setup.max_readahead = 0;
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  const OpenFile file(mount.file());
  ASSERT_GE(file.fd(), 0);
  const auto start = steady_clock::now();
  EXPECT_TRUE(same_bytes(file.read_at(0, kPage).bytes, setup.data.substr(0, kPage)));
  EXPECT_TRUE(same_bytes(file.read_at(kPage, kPage).bytes, setup.data.substr(kPage, kPage)));
  EXPECT_GE(steady_clock::now() - start, milliseconds(600));
}

// The test process is a forked copy here, killed while its mount is up.
TEST_F(FaultFs, MountComesDownWhenTheTestProcessIsKilled) {
  ScratchDir dir;
  const std::string said = dir.file("mountpoint");
  Child test_process = Child::call([&] {
    // What the copy leaves, it leaves in `dir`.
    if (mkdir(dir.file("tmp").c_str(), 0755) != 0 ||
        setenv("TMPDIR", dir.file("tmp").c_str(), 1) != 0) {
      return 1;
    }
    FaultFsSetup setup;
    setup.data = pages_of(1);
    const FaultFsMount mount(setup);
    if (!mount.mounted()) return 1;
    dir.write("mountpoint.part", mount.mountpoint());
    if (rename(dir.file("mountpoint.part").c_str(), said.c_str()) != 0) return 1;
    while (true) pause();
  });
  std::string mountpoint;
  ASSERT_TRUE(test_process.wait_until([&] {
    mountpoint = read_file(said);
    return !mountpoint.empty();
  })) << "the copy never mounted";
  ASSERT_TRUE(is_mount_point(mountpoint));
  test_process.send(SIGKILL);
  EXPECT_TRUE(test_process.wait().ended_by_signal(SIGKILL));
  EXPECT_TRUE(unmounted_within(mountpoint, milliseconds(10'000))) << "left behind: " << mountpoint;
}

// A reader waiting on a request that would take a minute is let go when the
// daemon's lifetime ends, and the mount is gone.
TEST_F(FaultFs, MountComesDownWhenItsLifetimeEnds) {
  FaultFsSetup setup;
  setup.data = pages_of(1);
  setup.read_delay = milliseconds(60'000);
  setup.lifetime = milliseconds(1'000);
  const FaultFsMount mount(setup);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  ChildSetup within;
  within.deadline = scaled(milliseconds(20'000));
  const std::string path = mount.file();
  Child reader = Child::call(
      [&] {
        const OpenFile file(path);
        return file.fd() < 0 ? 2 : file.read_at(0, kPage).error != 0 ? 1 : 0;
      },
      within);
  const ChildResult r = reader.wait();
  EXPECT_FALSE(r.timed_out);
  EXPECT_NE(r.exit_status, 0) << "the reader got data from a daemon that was gone";
  EXPECT_TRUE(unmounted_within(mount.mountpoint(), milliseconds(10'000)));
}

}  // namespace
}  // namespace prefscan::testing
