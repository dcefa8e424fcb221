/*
 * Swaps the program's system-call table `sys` for counting wrappers while a FaultInjector lives,
 * so that a test can make the k-th call of one kind on one stream fail with an errno or, for a
 * write, come up short. Counts, faults, the map from descriptor to stream and the first bytes of
 * each write sit in one anonymous shared mapping, so calls made in a forked child show up in the
 * test process. An open tags its descriptor by path, later calls look the tag up, and close resets
 * it. Only one injector may exist at a time, because the wrappers reach the state through one
 * global pointer.
 */
#include "fault_injector.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "platform/calls.h"

namespace prefscan::testing {

namespace {

// add throws on a fifth fault.
constexpr int kMaxFaults = 4;
// Descriptors at or above this bound are not tracked and always count as kOther.
constexpr int kMaxDescriptors = 256;
// Each stream keeps its first 2048 writes; of each one, its size and at most its first 64 bytes.
constexpr int kWritesKept = 2048;
constexpr std::size_t kBytesKept = 64;
// Matched exactly against the path passed to open, so the same file spelled another way is kOther.
constexpr std::string_view kListingName = "preflist.g";

}  // namespace

// Zeroed by clear; counts is indexed [call][stream].
struct FaultInjector::Shared {
  int counts[static_cast<int>(Call::kCount)][static_cast<int>(Stream::kCount)];
  Fault faults[kMaxFaults];
  int fault_count;
  Stream stream_of_fd[kMaxDescriptors];
  struct Kept {
    std::size_t size;
    std::size_t length;
    char bytes[kBytesKept];
  } writes[static_cast<int>(Stream::kCount)][kWritesKept];
  // Filled by clear: at most 4095 bytes, and the zeroed last byte ends the string.
  char input_name[4096];
};

namespace {

// Null except while a FaultInjector lives; every wrapper reads through it.
FaultInjector::Shared* active = nullptr;

// The three standard descriptors map by number, whatever open tagged them as.
Stream stream_of(int fd) {
  if (fd == STDIN_FILENO) return Stream::kStdin;
  if (fd == STDOUT_FILENO) return Stream::kStdout;
  if (fd == STDERR_FILENO) return Stream::kStderr;
  if (fd < 0 || fd >= kMaxDescriptors) return Stream::kOther;
  return active->stream_of_fd[fd];
}

// Counts the call; the fault that applies to it, or null.
const Fault* fault_for(Call call, Stream stream) {
  // The count goes up before it is compared, so k is 1-based. A fault with k = 3 fails only the
  // third call, or the third and every later one with from_then_on. The first matching fault in
  // the order of add wins.
  const int k = ++active->counts[static_cast<int>(call)][static_cast<int>(stream)];
  for (int i = 0; i < active->fault_count; ++i) {
    const Fault& f = active->faults[i];
    if (f.call != call || f.stream != stream) continue;
    if (k == f.k || (f.from_then_on && k > f.k)) return &f;
  }
  return nullptr;
}

// Counts the call; true when it is to fail, with errno set.
bool should_fail(Call call, Stream stream) {
  const Fault* f = fault_for(call, stream);
  // A fault with error 0 is a short write, which fails nothing here, but the call is still
  // counted.
  if (f == nullptr || f->error == 0) return false;
  errno = f->error;
  return true;
}

int counted_open(const char* path, int flags, mode_t mode) {
  const std::string_view p(path);
  const Stream s = p == kListingName         ? Stream::kListing
                   : p == active->input_name ? Stream::kInput
                                             : Stream::kOther;
  if (should_fail(Call::kOpen, s)) return -1;
  const int fd = kRealSystemCalls.open(path, flags, mode);
  // Only a successful open within the tracked range tags its descriptor.
  if (fd >= 0 && fd < kMaxDescriptors) active->stream_of_fd[fd] = s;
  return fd;
}

ssize_t counted_read(int fd, void* buffer, size_t size) {
  if (should_fail(Call::kRead, stream_of(fd))) return -1;
  return kRealSystemCalls.read(fd, buffer, size);
}

ssize_t counted_write(int fd, const void* buffer, size_t size) {
  const Stream s = stream_of(fd);
  // This is read before fault_for increments it, so it is the 0-based slot of this write.
  // written(stream, k) reads slot k - 1 for the 1-based k.
  const int k = active->counts[static_cast<int>(Call::kWrite)][static_cast<int>(s)];
  if (k < kWritesKept) {
    auto& kept = active->writes[static_cast<int>(s)][k];
    kept.size = size;
    // The requested size is kept even when the call then fails or is shortened.
    kept.length = size < kBytesKept ? size : kBytesKept;
    std::memcpy(kept.bytes, buffer, kept.length);
  }
  const Fault* f = fault_for(Call::kWrite, s);
  if (f != nullptr && f->error != 0) {
    errno = f->error;
    return -1;
  }
  // For example, a 100-byte write with take = 40 passes only 40 bytes on; a take of 100 or more
  // leaves it whole.
  if (f != nullptr && f->take > 0 && f->take < size) size = f->take;
  return kRealSystemCalls.write(fd, buffer, size);
}

// A close that fails has still released the descriptor, as on Linux.
int counted_close(int fd) {
  const Stream s = stream_of(fd);
  // The tag is dropped first, since the descriptor is released even when the close fails.
  if (fd >= 0 && fd < kMaxDescriptors) active->stream_of_fd[fd] = Stream::kOther;
  // should_fail sets errno. The real close therefore runs with the caller's errno, and the
  // injected errno then replaces whatever close left.
  const int saved = errno;
  const bool fail = should_fail(Call::kClose, s);
  const int error = errno;
  errno = saved;
  const int r = kRealSystemCalls.close(fd);
  if (fail) {
    errno = error;
    return -1;
  }
  return r;
}

int counted_flock(int fd, int operation) {
  if (should_fail(Call::kLock, stream_of(fd))) return -1;
  return kRealSystemCalls.flock(fd, operation);
}

// The program polls one descriptor at a time.
int counted_poll(pollfd* fds, nfds_t count, int timeout) {
  // Only fds[0] decides the stream.
  if (count > 0 && should_fail(Call::kPoll, stream_of(fds[0].fd))) return -1;
  return kRealSystemCalls.poll(fds, count, timeout);
}

int counted_fstat(int fd, struct stat* status) {
  if (should_fail(Call::kFstat, stream_of(fd))) return -1;
  return kRealSystemCalls.fstat(fd, status);
}

int counted_ftruncate(int fd, off_t length) {
  if (should_fail(Call::kTruncate, stream_of(fd))) return -1;
  return kRealSystemCalls.ftruncate(fd, length);
}

int counted_sigaction(int number, const struct sigaction* action, struct sigaction* old_action) {
  // Signal calls have no descriptor and are counted under kProcess.
  if (should_fail(Call::kSigaction, Stream::kProcess)) return -1;
  return kRealSystemCalls.sigaction(number, action, old_action);
}

int counted_sigprocmask(int how, const sigset_t* set, sigset_t* old_set) {
  if (should_fail(Call::kSigprocmask, Stream::kProcess)) return -1;
  return kRealSystemCalls.sigprocmask(how, set, old_set);
}

}  // namespace

const char* name_of(Call call) {
  // The order must follow Call; the static_assert checks only the count.
  static const char* const kNames[] = {"open", "read",  "write",     "close",     "lock",
                                       "poll", "fstat", "ftruncate", "sigaction", "sigprocmask"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Call::kCount));
  return kNames[static_cast<int>(call)];
}

const char* name_of(Stream stream) {
  static const char* const kNames[] = {"input",  "listing", "stdin",  "stdout",
                                       "stderr", "other",   "process"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Stream::kCount));
  return kNames[static_cast<int>(stream)];
}

FaultInjector::FaultInjector(std::string input_name) : input_name_(std::move(input_name)) {
  if (active != nullptr) throw std::logic_error("one FaultInjector at a time");
  void* m =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
  shared_ = static_cast<Shared*>(m);
  active = shared_;
  // The wrappers need the zeroed counts, the kOther map and the input name before they are
  // installed.
  clear();
  sys.open = counted_open;
  sys.read = counted_read;
  sys.write = counted_write;
  sys.close = counted_close;
  sys.flock = counted_flock;
  sys.poll = counted_poll;
  sys.fstat = counted_fstat;
  sys.ftruncate = counted_ftruncate;
  sys.sigaction = counted_sigaction;
  sys.sigprocmask = counted_sigprocmask;
}

FaultInjector::~FaultInjector() {
  sys.open = kRealSystemCalls.open;
  sys.read = kRealSystemCalls.read;
  sys.write = kRealSystemCalls.write;
  sys.close = kRealSystemCalls.close;
  sys.flock = kRealSystemCalls.flock;
  sys.poll = kRealSystemCalls.poll;
  sys.fstat = kRealSystemCalls.fstat;
  sys.ftruncate = kRealSystemCalls.ftruncate;
  sys.sigaction = kRealSystemCalls.sigaction;
  sys.sigprocmask = kRealSystemCalls.sigprocmask;
  // active is cleared before the mapping goes, after the real calls are back in place.
  active = nullptr;
  munmap(shared_, sizeof(Shared));
}

void FaultInjector::add(const Fault& fault) {
  if (shared_->fault_count == kMaxFaults) throw std::logic_error("too many faults");
  // An error of 0 is accepted only as a write with a take above 0.
  if (fault.error == 0 && (fault.call != Call::kWrite || fault.take == 0)) {
    throw std::logic_error("a fault without an errno is a short write");
  }
  shared_->faults[shared_->fault_count++] = fault;
}

int FaultInjector::calls(Call call, Stream stream) const {
  return shared_->counts[static_cast<int>(call)][static_cast<int>(stream)];
}

std::string FaultInjector::written(Stream stream, int k) const {
  // k is 1-based. A k out of range gives "", and a write not yet made gives its zeroed slot: "",
  // or size 0.
  if (k < 1 || k > kWritesKept) return {};
  const auto& kept = shared_->writes[static_cast<int>(stream)][k - 1];
  return {kept.bytes, kept.length};
}

std::size_t FaultInjector::write_size(Stream stream, int k) const {
  if (k < 1 || k > kWritesKept) return 0;
  return shared_->writes[static_cast<int>(stream)][k - 1].size;
}

void FaultInjector::clear() {
  // This also resets all counts and drops every fault added so far.
  std::memset(static_cast<void*>(shared_), 0, sizeof(Shared));
  for (auto& s : shared_->stream_of_fd) s = Stream::kOther;
  std::strncpy(shared_->input_name, input_name_.c_str(), sizeof shared_->input_name - 1);
}

}  // namespace prefscan::testing
