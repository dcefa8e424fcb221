#include "platform/io.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/calls.h"
#include "platform/signals.h"
#include "platform/state.h"

namespace prefscan {

constinit BeforeWait before_wait_hook = nullptr;

namespace {

// Waits until `fd` is ready for `events`. 0, or the errno that ends the
// wait: kGivenUp when waits are given up and the descriptor is not ready.
// Only a descriptor that is not ready now is a wait, and only then is a
// recorded signal acted on.
int wait_until_ready(int fd, short events) {
  while (true) {
    pollfd p{fd, events, 0};
    int ready = sys.poll(&p, 1, 0);
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return errno;
    act_on_pending_signal();
    p.revents = 0;
    ready = sys.poll(&p, 1, waits_given_up() ? 0 : -1);
    if (ready > 0) return 0;
    if (ready == 0) return kGivenUp;
    if (errno != EINTR) return errno;
  }
}

bool is_regular(int fd) {
  struct stat st{};
  return sys.fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int open_file(const char* path, int flags, mode_t mode, int& error) {
  while (true) {
    act_on_pending_signal();
    const int fd = sys.open(path, flags, mode);
    if (fd >= 0) {
      error = 0;
      return fd;
    }
    // An open that waits (a FIFO with no one at the other end) and is
    // interrupted acts on the signal; when the signal does not end the run,
    // the open is tried again.
    if (errno == EINTR) {
      act_on_pending_signal();
      if (!waits_given_up()) continue;
      error = kGivenUp;
      return -1;
    }
    error = errno;
    return -1;
  }
}

bool reads_may_wait(int fd) {
  struct stat st{};
  if (sys.fstat(fd, &st) != 0) return true;
  return !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
}

void set_before_wait(BeforeWait hook) { before_wait_hook = hook; }

ReadResult read_some(int fd, char* buffer, std::size_t size, bool may_wait) {
  bool hook_ran = false;
  while (true) {
    act_on_pending_signal();
    if (may_wait && !hook_ran && before_wait_hook != nullptr) {
      pollfd p{fd, POLLIN, 0};
      if (sys.poll(&p, 1, 0) == 0) {
        hook_ran = true;
        before_wait_hook();
      }
    }
    const ssize_t n = sys.read(fd, buffer, size);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno == EINTR) {
      act_on_pending_signal();
      if (waits_given_up()) return {0, kGivenUp};
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (const int error = wait_until_ready(fd, POLLIN); error != 0) return {0, error};
      continue;
    }
    return {0, errno};
  }
}

namespace {

// Whether a descriptor can make a write wait; asked only once the run is
// ending.
enum class Waits : std::uint8_t { kUnknown, kNever, kMay };

// Once the run is ending (a signal is recorded, or waits are given up), a
// descriptor that can make the program wait gets at most one pipe buffer
// per write, and only when poll() says that much fits, so no write can
// block; one that is not ready is a wait. 0, or the errno that ends the
// write.
int limit_to_what_fits(int fd, Waits& waits, std::size_t& size) {
  if (pending_signal() == 0 && !waits_given_up()) return 0;
  if (waits == Waits::kUnknown) waits = is_regular(fd) ? Waits::kNever : Waits::kMay;
  if (waits == Waits::kNever) return 0;
  if (const int error = wait_until_ready(fd, POLLOUT); error != 0) return error;
  if (size > PIPE_BUF) size = PIPE_BUF;
  return 0;
}

// After a write that took nothing: 0 to try again (an interrupted write,
// which the next round limits to what fits; a descriptor not ready, now
// ready), or the errno that ends the write.
int retry_after(int fd, ssize_t result) {
  if (result == 0) return EIO;  // a device that takes nothing will not take more
  if (errno == EINTR) return 0;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return wait_until_ready(fd, POLLOUT);
  return errno;
}

}  // namespace

// A recorded signal is acted on only where the write would wait: a write
// that the file takes at once goes on, so that the block whose record it
// is keeps all of its output or none, and the block loop acts on the
// signal before the next block.
int write_held(int fd, std::string_view bytes, std::size_t& written) {
  Waits waits = Waits::kUnknown;
  while (written < bytes.size()) {
    std::size_t size = bytes.size() - written;
    if (const int error = limit_to_what_fits(fd, waits, size); error != 0) return error;
    const ssize_t n = sys.write(fd, bytes.data() + written, size);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (const int error = retry_after(fd, n); error != 0) return error;
  }
  return 0;
}

WriteResult write_all(int fd, std::string_view bytes) {
  WriteResult r{0, 0};
  r.error = write_held(fd, bytes, r.written);
  return r;
}

int close_file(int fd) {
  if (sys.close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

int lock_exclusive(int fd) {
  bool hook_ran = false;
  while (true) {
    if (sys.flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    // Another process holds the lock: this is a wait.
    act_on_pending_signal();
    if (waits_given_up()) return kGivenUp;
    if (!hook_ran && before_wait_hook != nullptr) {
      // What the hook shows may take a while; the lock may be free after it.
      hook_ran = true;
      before_wait_hook();
      continue;
    }
    if (sys.flock(fd, LOCK_EX) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

off_t regular_file_size(int fd) {
  struct stat st{};
  if (sys.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

int seek_to(int fd, off_t offset) {
  errno = 0;
  if (sys.lseek(fd, offset, SEEK_SET) == offset) return 0;
  return errno != 0 ? errno : EIO;
}

bool truncate_file(int fd, off_t length) {
  while (sys.ftruncate(fd, length) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool is_terminal(int fd) { return sys.isatty(fd) == 1; }

bool is_character_device(int fd) {
  struct stat st{};
  return sys.fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

bool is_open_descriptor(int fd) { return sys.is_open(fd) == 0 || errno != EBADF; }

}  // namespace prefscan
