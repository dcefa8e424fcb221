// The program's system calls with their waits handled: interrupted calls
// act on a recorded signal and are retried, a descriptor that is not ready
// (EAGAIN) is waited for with poll(), short writes are completed. While a
// signal is recorded, no write may block: a pipe gets what fits, and one
// that is full is a wait, which acts on the signal. Once the run ends by a
// signal, a wait is given up instead (ECANCELED).
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace prefscan {

// The errno a wait that was given up reports.
inline constexpr int kGivenUp = ECANCELED;

// open(); the descriptor, or -1 with the errno in `error`.
int open_file(const char* path, int flags, mode_t mode, int& error);

struct ReadResult {
  std::size_t count;  // bytes read; 0 at the end of the input
  int error;          // 0, or the errno of the failed read
};

// Whether reads of `fd` can make the program wait for someone else (a
// pipe, a FIFO, a terminal, a socket), as reads of a regular file cannot.
bool reads_may_wait(int fd);

// Called before a read that is about to wait, so that whatever standard
// output holds back is shown first.
using BeforeWait = void (*)();
void set_before_wait(BeforeWait hook);

// One read of at most `size` bytes. When `may_wait` and nothing is there
// to read yet, the before-wait hook runs first.
ReadResult read_some(int fd, char* buffer, std::size_t size, bool may_wait);

struct WriteResult {
  std::size_t written;  // bytes that reached the file, also on failure
  int error;            // 0, or the errno of the write that failed
};

// Writes every byte.
WriteResult write_all(int fd, std::string_view bytes);

// Writes bytes[written..] and moves `written` past every byte as it reaches
// the file; 0, or the errno of the write that failed. For bytes a buffer
// holds until they are written: a signal acted on inside this write ends
// the run through the same buffer's writer, which finds in `written` where
// this write stands, so no held byte is forgotten and none goes twice.
int write_held(int fd, std::string_view bytes, std::size_t& written);

// close(); 0 or the errno. An interrupted close has still released the
// descriptor, so it is not repeated.
int close_file(int fd);

// Takes an exclusive advisory lock on `fd`, waiting while another process
// holds one (the before-wait hook runs first). 0 when it is held; kGivenUp
// when waits are given up and another process holds it; otherwise the
// errno of a file system that cannot lock, and the caller goes on without.
// A recorded signal is acted on while waiting.
int lock_exclusive(int fd);

// The size of a regular file, or -1 for anything else (or when it cannot
// be had).
off_t regular_file_size(int fd);

// Moves the file offset of `fd` to `offset`: 0, or the errno of the failed
// move (EIO when the system gave none).
int seek_to(int fd, off_t offset);

// Cuts a regular file back to `length` bytes; false when it cannot be cut.
bool truncate_file(int fd, off_t length);

bool is_terminal(int fd);

// Whether `fd` is a character device: a terminal, a serial line, /dev/null,
// /dev/zero.
bool is_character_device(int fd);

// Whether `fd` is an open descriptor.
bool is_open_descriptor(int fd);

}  // namespace prefscan
