#include "platform/mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/calls.h"
#include "platform/state.h"

namespace prefscan {

constinit MappingState mapping;

namespace {

// Only async-signal-safe work: it runs in place of the failed read.
extern "C" void on_bus_error(int number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const auto* at = static_cast<const char*>(info->si_addr);
  const char* begin = mapping.begin;
  if (info->si_code > 0 && begin != nullptr && at >= begin && at < mapping.end) {
    // The window begins on a page.
    const char* page = begin + (static_cast<std::size_t>(at - begin) & ~(mapping.page - 1));
    void* zeros = sys.mmap(const_cast<char*>(page), mapping.page, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      mapping.faulted = 1;
      errno = saved_errno;
      return;
    }
  }
  // Not a read of the window (or no page to put in its place): the default
  // action ends the process, as it would have without this handler. The
  // signal raised here is blocked until the handler returns.
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  (void)sys.sigaction(number, &fallback, nullptr);
  (void)sys.raise(number);
  errno = saved_errno;
}

bool install_handler() {
  if (mapping.handler_installed) return true;
  struct sigaction act{};
  act.sa_sigaction = on_bus_error;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_SIGINFO;
  if (sys.sigaction(SIGBUS, &act, nullptr) != 0) return false;
  mapping.handler_installed = true;
  return true;
}

}  // namespace

std::size_t page_size() {
  static const std::size_t size = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<std::size_t>(s) : std::size_t{4096};
  }();
  return size;
}

const char* map_window(int fd, off_t offset, std::size_t length, int& error) {
  unmap_window();
  mapping.page = page_size();
  void* p = sys.mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, offset);
  if (p == MAP_FAILED) {
    error = errno;
    return nullptr;
  }
  // Nothing reads the window before the handler is in place.
  if (!install_handler()) {
    error = errno;
    (void)sys.munmap(p, length);
    return nullptr;
  }
  mapping.faulted = 0;
  mapping.begin = static_cast<const char*>(p);
  mapping.end = static_cast<const char*>(p) + length;
  error = 0;
  return static_cast<const char*>(p);
}

void unmap_window() {
  const char* begin = mapping.begin;
  const char* end = mapping.end;
  if (begin == end) return;
  mapping.begin = nullptr;
  mapping.end = nullptr;
  mapping.faulted = 0;
  // Nothing can be done about a window that will not go: its bytes have
  // been used, and the next window is mapped elsewhere.
  (void)sys.munmap(const_cast<char*>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace prefscan
