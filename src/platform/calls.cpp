#include "platform/calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace prefscan {
namespace {

// open() and fcntl() take their last argument through a variable list,
// which a plain function pointer cannot stand for.
int open_with_mode(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int fd_is_open(int fd) { return ::fcntl(fd, F_GETFD) == -1 ? -1 : 0; }
int fstat_of(int fd, struct stat* status) { return ::fstat(fd, status); }
// The name sigaction stands for a structure as well as the call.
int sigaction_of(int number, const struct sigaction* action, struct sigaction* old_action) {
  return ::sigaction(number, action, old_action);
}

constexpr SystemCalls kReal{
    open_with_mode, ::read,   ::write,     ::close,    ::isatty,     ::poll,
    ::flock,        fstat_of, ::ftruncate, fd_is_open, sigaction_of, ::sigprocmask,
    ::alarm,        ::raise,  ::mmap,      ::munmap,   ::lseek,
};

}  // namespace

const SystemCalls kRealSystemCalls = kReal;
constinit SystemCalls sys = kReal;

}  // namespace prefscan
