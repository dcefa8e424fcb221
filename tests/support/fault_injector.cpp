#include "fault_injector.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/calls.h"

namespace prefscan::testing {

namespace {

constexpr int kMaxFaults = 4;
constexpr int kMaxDescriptors = 256;
constexpr int kWritesKept = 2048;
constexpr std::size_t kBytesKept = 64;
constexpr std::string_view kListingName = "preflist.g";

}  // namespace

struct FaultInjector::Shared {
  int counts[static_cast<int>(Call::kCount)][static_cast<int>(Stream::kCount)];
  Fault faults[kMaxFaults];
  int fault_count;
  Stream stream_of_fd[kMaxDescriptors];
  struct Kept {
    std::size_t length;
    char bytes[kBytesKept];
  } writes[static_cast<int>(Stream::kCount)][kWritesKept];
  char input_name[4096];
};

namespace {

FaultInjector::Shared* active = nullptr;

Stream stream_of(int fd) {
  if (fd == STDIN_FILENO) return Stream::kStdin;
  if (fd == STDOUT_FILENO) return Stream::kStdout;
  if (fd == STDERR_FILENO) return Stream::kStderr;
  if (fd < 0 || fd >= kMaxDescriptors) return Stream::kOther;
  return active->stream_of_fd[fd];
}

// Counts the call; true when it is to fail, with errno set.
bool should_fail(Call call, Stream stream) {
  const int k = ++active->counts[static_cast<int>(call)][static_cast<int>(stream)];
  for (int i = 0; i < active->fault_count; ++i) {
    const Fault& f = active->faults[i];
    if (f.call != call || f.stream != stream) continue;
    if (k == f.k || (f.from_then_on && k > f.k)) {
      errno = f.error;
      return true;
    }
  }
  return false;
}

int counted_open(const char* path, int flags, mode_t mode) {
  const std::string_view p(path);
  const Stream s = p == kListingName                ? Stream::kListing
                   : p == active->input_name ? Stream::kInput
                                                    : Stream::kOther;
  if (should_fail(Call::kOpen, s)) return -1;
  const int fd = kRealSystemCalls.open(path, flags, mode);
  if (fd >= 0 && fd < kMaxDescriptors) active->stream_of_fd[fd] = s;
  return fd;
}

ssize_t counted_read(int fd, void* buffer, size_t size) {
  if (should_fail(Call::kRead, stream_of(fd))) return -1;
  return kRealSystemCalls.read(fd, buffer, size);
}

ssize_t counted_write(int fd, const void* buffer, size_t size) {
  const Stream s = stream_of(fd);
  const int k = active->counts[static_cast<int>(Call::kWrite)][static_cast<int>(s)];
  if (k < kWritesKept) {
    auto& kept = active->writes[static_cast<int>(s)][k];
    kept.length = size < kBytesKept ? size : kBytesKept;
    std::memcpy(kept.bytes, buffer, kept.length);
  }
  if (should_fail(Call::kWrite, s)) return -1;
  return kRealSystemCalls.write(fd, buffer, size);
}

// A close that fails has still released the descriptor, as on Linux.
int counted_close(int fd) {
  const Stream s = stream_of(fd);
  if (fd >= 0 && fd < kMaxDescriptors) active->stream_of_fd[fd] = Stream::kOther;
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

}  // namespace

const char* name_of(Call call) {
  static const char* const kNames[] = {"open", "read", "write", "close", "lock"};
  return kNames[static_cast<int>(call)];
}

const char* name_of(Stream stream) {
  static const char* const kNames[] = {"input", "listing", "stdin", "stdout", "stderr", "other"};
  return kNames[static_cast<int>(stream)];
}

FaultInjector::FaultInjector(std::string input_name) : input_name_(std::move(input_name)) {
  if (active != nullptr) throw std::logic_error("one FaultInjector at a time");
  void* m = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1,
                 0);
  if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
  shared_ = static_cast<Shared*>(m);
  active = shared_;
  clear();
  sys.open = counted_open;
  sys.read = counted_read;
  sys.write = counted_write;
  sys.close = counted_close;
  sys.flock = counted_flock;
}

FaultInjector::~FaultInjector() {
  sys.open = kRealSystemCalls.open;
  sys.read = kRealSystemCalls.read;
  sys.write = kRealSystemCalls.write;
  sys.close = kRealSystemCalls.close;
  sys.flock = kRealSystemCalls.flock;
  active = nullptr;
  munmap(shared_, sizeof(Shared));
}

void FaultInjector::add(const Fault& fault) {
  if (shared_->fault_count == kMaxFaults) throw std::logic_error("too many faults");
  shared_->faults[shared_->fault_count++] = fault;
}

int FaultInjector::calls(Call call, Stream stream) const {
  return shared_->counts[static_cast<int>(call)][static_cast<int>(stream)];
}

std::string FaultInjector::written(Stream stream, int k) const {
  if (k < 1 || k > kWritesKept) return {};
  const auto& kept = shared_->writes[static_cast<int>(stream)][k - 1];
  return {kept.bytes, kept.length};
}

void FaultInjector::clear() {
  std::memset(static_cast<void*>(shared_), 0, sizeof(Shared));
  for (auto& s : shared_->stream_of_fd) s = Stream::kOther;
  std::strncpy(shared_->input_name, input_name_.c_str(), sizeof shared_->input_name - 1);
}

}  // namespace prefscan::testing
