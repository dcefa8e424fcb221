// A file system for the tests that fails like a disk does: one file, `data`,
// served from a backing file, whose reads fail or crawl and whose size lies
// as the command line asks (plan.h). It works below the page cache, where
// the kernel populates mapped pages and faults them in, which no seam of the
// program under test can reach.
//
// Why these choices, each for a fault to reach the reader the way a failing
// device's does:
// - The file is not kept in the page cache across opens (no keep_cache), so
//   every run starts cold and asks the device itself.
// - Attributes and names are never cached (timeouts of 0), so every size
//   query of a reader is a request here.
// - Reads go through the page cache (no direct I/O unless asked): a shared
//   mapping of a direct-I/O file is refused, which would send the reader to
//   read() and hide the mapped path.
// - A range that reads well a number of times and then fails has its pages
//   dropped from the page cache after each good read (at the next request),
//   so a reader that needs them again asks the device again instead of
//   finding them cached, as after an eviction.
// - The daemon serves one request at a time, so a delay holds every request
//   behind it, as one busy device does.
#define FUSE_USE_VERSION 34

#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plan.h"

namespace faultfs {
namespace {

constexpr fuse_ino_t kFile = 2;
constexpr const char* kFileName = "data";
constexpr std::uint64_t kPage = 4096;

struct Pages {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

Pages pages_of(std::uint64_t begin, std::uint64_t end) {
  return {begin / kPage * kPage, (end + kPage - 1) / kPage * kPage};
}

struct Served {
  Plan plan;
  int backing_fd = -1;
  int log_fd = -1;
  std::vector<int> good_reads;  // per bad range, the good READs that touched it
  long size_queries = 0;
  fuse_session* session = nullptr;
  // Pages of decaying ranges that a good read brought into the cache.
  std::vector<Pages> to_drop;
};

Served served;

// The pages of a decaying range leave the kernel's cache after the read that
// brought them in, at the next request: the reader has had the bytes it
// asked for, and until then it can only have been busy with them (or idle),
// never waiting here, so where it stands when they go depends on what it
// asked, not on timing. A reader that needs them again asks here again, as
// after an eviction. Pages that the request itself reads are not in the
// cache, and their reader holds them while it waits: they are left alone.
void drop_from_cache(std::uint64_t reading_begin = 0, std::uint64_t reading_end = 0) {
  for (const Pages& p : served.to_drop) {
    if (p.begin < reading_end && reading_begin < p.end) continue;
    (void)fuse_lowlevel_notify_inval_inode(served.session, kFile, static_cast<off_t>(p.begin),
                                           static_cast<off_t>(p.end - p.begin));
  }
  served.to_drop.clear();
}

// A request that repeats the one before it (a reader that asks for a failing
// page again and again, as the kernel's population of a mapping can) is
// counted, not written: "again N" follows it once another request comes.
void log_line(const char* format, auto... values) {
  if (served.log_fd < 0) return;
  static std::string last;
  static long repeats = 0;
  char line[128];
  const int n = std::snprintf(line, sizeof line, format, values...);
  if (n <= 0) return;
  const std::string text(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
  if (text == last) {
    ++repeats;
    return;
  }
  if (repeats > 0) {
    const std::string again = "again " + std::to_string(repeats) + "\n";
    (void)!write(served.log_fd, again.data(), again.size());
  }
  repeats = 0;
  last = text;
  (void)!write(served.log_fd, text.data(), text.size());
}

std::uint64_t backing_size() {
  struct stat st{};
  return fstat(served.backing_fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

struct stat attributes(fuse_ino_t ino) {
  struct stat st{};
  st.st_ino = ino;
  st.st_uid = getuid();
  st.st_gid = getgid();
  if (ino == FUSE_ROOT_ID) {
    st.st_mode = S_IFDIR | 0755;
    st.st_nlink = 2;
  } else {
    st.st_mode = S_IFREG | 0444;
    st.st_nlink = 1;
    st.st_size = static_cast<off_t>(served.plan.size.value_or(backing_size()));
    st.st_blocks = (st.st_size + 511) / 512;
  }
  return st;
}

void on_init(void*, fuse_conn_info* conn) {
  if (served.plan.max_readahead) conn->max_readahead = *served.plan.max_readahead;
  // Otherwise every read() would first ask the file's size, and a size
  // query's fault would show in reads as well as in the reader's own
  // queries.
  conn->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
}

void on_lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  drop_from_cache();
  if (parent != FUSE_ROOT_ID || std::strcmp(name, kFileName) != 0) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  fuse_entry_param entry{};
  entry.ino = kFile;
  entry.generation = 1;
  entry.attr = attributes(kFile);
  fuse_reply_entry(req, &entry);
}

void on_getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  drop_from_cache();
  if (ino == kFile) {
    const long k = ++served.size_queries;
    if (served.plan.good_size_queries && k > *served.plan.good_size_queries) {
      log_line("getattr eio\n");
      fuse_reply_err(req, EIO);
      return;
    }
    log_line("getattr ok %llu\n", static_cast<unsigned long long>(attributes(kFile).st_size));
  }
  const struct stat st = attributes(ino);
  fuse_reply_attr(req, &st, 0.0);
}

void on_open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  drop_from_cache();
  if (ino != kFile) {
    fuse_reply_err(req, EISDIR);
    return;
  }
  if ((fi->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(req, EROFS);
    return;
  }
  fi->direct_io = served.plan.direct_io ? 1 : 0;
  fi->keep_cache = 0;
  log_line("open\n");
  fuse_reply_open(req, fi);
}

// Waits out the read delay; false when the daemon is to end meanwhile.
bool wait_read_delay() {
  using std::chrono::milliseconds;
  const auto end = std::chrono::steady_clock::now() + served.plan.read_delay;
  while (std::chrono::steady_clock::now() < end) {
    if (fuse_session_exited(served.session)) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        milliseconds(20), end - std::chrono::steady_clock::now()));
  }
  return true;
}

void on_read(fuse_req_t req, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info*) {
  const auto begin = static_cast<std::uint64_t>(offset);
  const std::uint64_t end = begin + size;
  // A device that goes away fails the request it was slow to answer.
  if (!wait_read_delay()) {
    log_line("read %llu %zu eio\n", static_cast<unsigned long long>(begin), size);
    fuse_reply_err(req, EIO);
    return;
  }
  drop_from_cache(begin, end);
  std::vector<std::size_t> touched;
  for (std::size_t i = 0; i < served.plan.bad.size(); ++i) {
    const BadRange& bad = served.plan.bad[i];
    if (begin >= bad.end || end <= bad.begin) continue;
    if (served.good_reads[i] >= bad.good_reads) {
      log_line("read %llu %zu eio\n", static_cast<unsigned long long>(begin), size);
      fuse_reply_err(req, EIO);
      return;
    }
    touched.push_back(i);
  }
  std::vector<char> bytes(size);
  const ssize_t n = pread(served.backing_fd, bytes.data(), size, offset);
  if (n < 0) {
    const int error = errno;
    log_line("read %llu %zu error %d\n", static_cast<unsigned long long>(begin), size, error);
    fuse_reply_err(req, error);
    return;
  }
  log_line("read %llu %zu ok %zd\n", static_cast<unsigned long long>(begin), size, n);
  fuse_reply_buf(req, bytes.data(), static_cast<std::size_t>(n));
  for (std::size_t i : touched) {
    ++served.good_reads[i];
    served.to_drop.push_back(pages_of(served.plan.bad[i].begin, served.plan.bad[i].end));
  }
}

void on_readdir(fuse_req_t req, fuse_ino_t ino, std::size_t size, off_t offset, fuse_file_info*) {
  drop_from_cache();
  if (ino != FUSE_ROOT_ID) {
    fuse_reply_err(req, ENOTDIR);
    return;
  }
  const std::pair<const char*, struct stat> entries[] = {{".", attributes(FUSE_ROOT_ID)},
                                                         {"..", attributes(FUSE_ROOT_ID)},
                                                         {kFileName, attributes(kFile)}};
  std::vector<char> buffer(size);
  std::size_t used = 0;
  for (off_t i = offset; i < static_cast<off_t>(std::size(entries)); ++i) {
    const auto& [name, st] = entries[i];
    const std::size_t need =
        fuse_add_direntry(req, buffer.data() + used, size - used, name, &st, i + 1);
    if (need > size - used) break;
    used += need;
  }
  fuse_reply_buf(req, buffer.data(), used);
}

// SIGTERM, SIGINT and SIGHUP end the loop, which then unmounts; so does the
// end of the lifetime. Should the daemon still be there a few seconds after
// its lifetime, it ends at once and leaves the unmounting to fusermount3.
volatile sig_atomic_t asked_to_end = 0;

extern "C" void on_end_asked(int) {
  if (served.session == nullptr) _exit(1);
  asked_to_end = 1;
  fuse_session_exit(served.session);
}

extern "C" void on_lifetime_over(int number) {
  if (asked_to_end != 0) _exit(3);
  alarm(5);
  on_end_asked(number);
}

void handle_signals(std::chrono::seconds lifetime) {
  struct sigaction act{};
  sigemptyset(&act.sa_mask);
  // No SA_RESTART: the loop's wait for the next request ends.
  act.sa_handler = on_end_asked;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &act, nullptr);
  act.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &act, nullptr);
  if (lifetime.count() <= 0) return;
  act.sa_handler = on_lifetime_over;
  sigaction(SIGALRM, &act, nullptr);
  alarm(static_cast<unsigned>(lifetime.count()));
}

// A descriptor of `path`, or -1 after saying why not.
int open_or_say(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0)
    std::fprintf(stderr, "faultfs: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
  return fd;
}

int serve(const Plan& plan) {
  served.plan = plan;
  served.good_reads.assign(plan.bad.size(), 0);
  served.backing_fd = open_or_say(plan.backing, O_RDONLY);
  if (served.backing_fd < 0) return 1;
  if (!plan.log.empty()) {
    served.log_fd = open_or_say(plan.log, O_WRONLY | O_CREAT | O_APPEND);
    if (served.log_fd < 0) return 1;
  }

  fuse_lowlevel_ops ops{};
  ops.init = on_init;
  ops.lookup = on_lookup;
  ops.getattr = on_getattr;
  ops.open = on_open;
  ops.read = on_read;
  ops.readdir = on_readdir;

  // A daemon that ends as asked (SIGTERM, SIGINT or SIGHUP, the death of
  // the process that started it, its lifetime) unmounts on its way out;
  // auto_unmount has fusermount3 take down the mount of one that was killed.
  char program[] = "faultfs";
  char dash_o[] = "-o";
  char options[] = "auto_unmount,fsname=faultfs,subtype=faultfs";
  char* argv[] = {program, dash_o, options, nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, argv);
  fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, nullptr);
  // The session may have added to the arguments.
  fuse_opt_free_args(&args);
  if (session == nullptr) return 1;
  served.session = session;
  handle_signals(plan.lifetime);
  int status = 1;
  if (fuse_session_mount(session, plan.mountpoint.c_str()) == 0) {
    // The test waits for this line before it uses the mount.
    std::printf("mounted\n");
    std::fflush(stdout);
    const int loop = fuse_session_loop(session);
    status = asked_to_end != 0 || loop == 0 ? 0 : 1;
    fuse_session_unmount(session);
  }
  fuse_session_destroy(session);
  return status;
}

}  // namespace
}  // namespace faultfs

int main(int argc, char** argv) {
  std::string error;
  const auto plan = faultfs::parse_plan(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!plan) {
    std::fprintf(stderr, "faultfs: %s\n%s", error.c_str(), faultfs::kUsage);
    return 2;
  }
  return faultfs::serve(*plan);
}
