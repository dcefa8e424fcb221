#include "fault_fs.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "child_process.h"

namespace prefscan::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const char* faultfs_binary() { return PREFSCAN_FAULTFS; }

std::vector<std::string> daemon_command(const FaultFsSetup& setup, const ScratchDir& dir,
                                        const std::string& mountpoint) {
  std::vector<std::string> argv{faultfs_binary()};
  for (const FaultFsSetup::BadBytes& bad : setup.bad) {
    argv.push_back("--bad=" + std::to_string(bad.offset) + ":" + std::to_string(bad.length) + ":" +
                   std::to_string(bad.good_reads));
  }
  if (setup.read_delay.count() > 0) {
    argv.push_back("--read-delay-ms=" + std::to_string(setup.read_delay.count()));
  }
  if (setup.size) argv.push_back("--size=" + std::to_string(*setup.size));
  if (setup.good_size_queries) {
    argv.push_back("--good-size-queries=" + std::to_string(*setup.good_size_queries));
  }
  if (setup.max_readahead)
    argv.push_back("--max-readahead=" + std::to_string(*setup.max_readahead));
  if (setup.direct_io) argv.emplace_back("--direct-io");
  const long long lifetime_s = (scaled(setup.lifetime).count() + 999) / 1000;
  argv.push_back("--lifetime=" + std::to_string(std::max(1LL, lifetime_s)));
  argv.push_back("--log=" + dir.file("log"));
  argv.push_back(dir.file("backing"));
  argv.push_back(mountpoint);
  return argv;
}

// The mount points of /proc/self/mountinfo (its fifth field) are escaped:
// a blank, a tab, a line feed and a backslash as three octal digits.
std::string unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

template <class Condition>
bool wait_for(milliseconds limit, Condition condition) {
  const auto end = steady_clock::now() + limit;
  while (!condition()) {
    if (steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

bool fuse_required() {
  const char* required = std::getenv("PREFSCAN_REQUIRE_FUSE");
  return required != nullptr && std::string(required) == "1";
}

}  // namespace

bool is_mount_point(const std::string& path) {
  std::istringstream table(read_file("/proc/self/mountinfo"));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field; ++i) {
    }
    if (unescape(field) == path) return true;
  }
  return false;
}

bool unmounted_within(const std::string& path, milliseconds limit) {
  return wait_for(scaled(limit), [&] { return !is_mount_point(path); });
}

FaultFsMount::FaultFsMount(const FaultFsSetup& setup) {
  if (*faultfs_binary() == '\0') {
    error_ = "the fault file system was not built: pkg-config found no fuse3 (libfuse3-dev)";
    return;
  }
  if (access("/dev/fuse", F_OK) != 0) {
    error_ = "there is no /dev/fuse here";
    return;
  }
  dir_.write("backing", setup.data);
  const std::string mountpoint = dir_.file("mnt");
  char real[PATH_MAX];
  if (mkdir(mountpoint.c_str(), 0755) != 0 || realpath(mountpoint.c_str(), real) == nullptr) {
    error_ = "cannot make the mount point " + mountpoint;
    return;
  }
  mountpoint_ = real;

  ChildSetup child;
  child.close_stdin = true;
  // Past the lifetime the daemon ends itself; this is only the runner's
  // last word.
  child.deadline = scaled(setup.lifetime) + scaled(milliseconds(30'000));
  // A daemon whose test process is killed is told to end, and unmounts.
  const pid_t test_process = getpid();
  child.in_child = [test_process] {
    return prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && getppid() == test_process;
  };
  daemon_.emplace(Child::exec(daemon_command(setup, dir_, mountpoint_), child));
  const bool said_mounted = wait_for(scaled(milliseconds(15'000)), [this] {
    return daemon_->out_so_far().find("mounted\n") != std::string::npos || !daemon_->running();
  });
  if (said_mounted && daemon_->out_so_far().find("mounted\n") != std::string::npos &&
      is_mount_point(mountpoint_)) {
    return;
  }
  daemon_->send(SIGKILL);
  const ChildResult r = daemon_->wait();
  error_ = said_mounted ? "faultfs could not mount (exit status " + std::to_string(r.exit_status) +
                              "): " + r.err
                        : "faultfs did not mount in time: " + r.err;
  // Nothing is mounted and the daemon is gone: the end of the mount has
  // nothing to check, and a daemon that could not mount is no failure of
  // the test that asked (it skips, or fails saying why).
  daemon_.reset();
}

FaultFsMount::~FaultFsMount() {
  if (!daemon_) return;
  // The daemon unmounts when asked to end; a request it is delaying is
  // answered first.
  daemon_->send(SIGTERM);
  const ChildResult r = daemon_->wait_within(scaled(milliseconds(10'000)));
  // A daemon that crashed, or that the sanitizers stopped, did not serve
  // what the test was told it would.
  EXPECT_EQ(r.exit_status, 0) << "faultfs at " << mountpoint_ << ": " << r.err;
  // A daemon that was killed leaves the unmounting to fusermount3.
  if (mountpoint_.empty() || unmounted_within(mountpoint_, milliseconds(10'000))) return;
  ADD_FAILURE() << "the fault file system at " << mountpoint_ << " outlived its daemon";
  if (geteuid() == 0) {
    (void)umount2(mountpoint_.c_str(), MNT_DETACH);
  } else {
    (void)Child::exec({"fusermount3", "-u", "-z", mountpoint_}).wait();
  }
}

std::vector<FsRequest> FaultFsMount::requests() const {
  std::vector<FsRequest> all;
  std::istringstream log(dir_.read("log"));
  std::string line;
  while (std::getline(log, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    FsRequest r;
    if (kind == "again") {
      long times = 0;
      words >> times;
      if (!all.empty()) all.insert(all.end(), times, all.back());
      continue;
    }
    std::string outcome;
    if (kind == "open") {
      r.kind = FsRequest::Kind::kOpen;
    } else if (kind == "getattr") {
      r.kind = FsRequest::Kind::kSizeQuery;
      words >> outcome;
    } else if (kind == "read") {
      r.kind = FsRequest::Kind::kRead;
      words >> r.offset >> r.length >> outcome;
    } else {
      ADD_FAILURE() << "the fault file system logged " << line;
      continue;
    }
    r.failed = !outcome.empty() && outcome != "ok";
    all.push_back(r);
  }
  return all;
}

const std::string& fault_fs_unavailable() {
  static const std::string reason = [] {
    FaultFsSetup trial;
    trial.data = "x";
    trial.lifetime = milliseconds(60'000);
    const FaultFsMount mount(trial);
    return mount.mounted() ? std::string() : "FUSE cannot be used here: " + mount.error();
  }();
  return reason;
}

void FaultFsTest::SetUp() {
  const std::string& why_not = fault_fs_unavailable();
  if (why_not.empty()) return;
  if (fuse_required()) FAIL() << why_not << " (PREFSCAN_REQUIRE_FUSE=1 says it must be)";
  GTEST_SKIP() << why_not;
}

}  // namespace prefscan::testing
