// The system calls the program makes, all through one table.
//
// Nothing of the program reaches the operating system around this table,
// so a test can put its own entries in to make the k-th open, read, write,
// close, lock, poll, status query or truncation of a stream, or a change of
// a signal's disposition, fail, come up short or be interrupted, and check
// what the program makes of it.
//
// Ownership: only the units of src/platform include this header and make
// these calls; the rest of the program asks the platform's functions, and
// outside src/ the test support puts its own entries in. tools/lint.sh
// fails on any other include.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace prefscan {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  int (*close)(int fd);
  int (*isatty)(int fd);
  int (*poll)(pollfd* fds, nfds_t count, int timeout);
  int (*flock)(int fd, int operation);
  int (*fstat)(int fd, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  // Whether the descriptor is open (fcntl F_GETFD): 0, or -1 with errno.
  int (*is_open)(int fd);
  // The signal calls. The watchdog's handler reaches these too, so an entry
  // a test puts here must be async-signal-safe.
  int (*sigaction)(int number, const struct sigaction* action, struct sigaction* old_action);
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* old_set);
  unsigned (*alarm)(unsigned seconds);
  int (*raise)(int number);
  // A regular input file is read through windows mapped into memory.
  void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
  int (*munmap)(void* address, size_t length);
  off_t (*lseek)(int fd, off_t offset, int whence);
};

// The operating system's own calls.
extern const SystemCalls kRealSystemCalls;

// The table in use; the real calls unless a test has replaced some.
extern constinit SystemCalls sys;

}  // namespace prefscan
