#include "terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace prefscan::testing {
namespace {

// A pseudo-terminal pair; the secondary side is what the program sees.
struct Terminal {
  int primary = -1;
  int secondary = -1;

  Terminal() {
    primary = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (primary < 0 || grantpt(primary) != 0 || unlockpt(primary) != 0) {
      throw std::runtime_error("cannot open a pseudo-terminal");
    }
    const char* name = ptsname(primary);
    if (name == nullptr) throw std::runtime_error("ptsname failed");
    secondary = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (secondary < 0) throw std::runtime_error("cannot open the terminal's secondary side");
    termios modes{};
    if (tcgetattr(secondary, &modes) != 0) throw std::runtime_error("tcgetattr failed");
    modes.c_lflag &= ~(ECHO | ECHONL | ISIG);
    modes.c_lflag |= ICANON;
    modes.c_iflag &= ~(ICRNL | INLCR | IGNCR);
    modes.c_oflag &= ~OPOST;
    if (tcsetattr(secondary, TCSANOW, &modes) != 0) throw std::runtime_error("tcsetattr failed");
  }
  ~Terminal() {
    if (secondary >= 0) close(secondary);
    if (primary >= 0) close(primary);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
};

}  // namespace

bool terminals_available() {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

RunResult run_prefscan_on_terminal(const ScratchDir& dir, const std::vector<std::string>& args,
                                   const TerminalRunOptions& options) {
  Terminal terminal;
  ChildSetup setup;
  if (options.stdin_on_terminal) {
    setup.stdin_fd = terminal.secondary;
  } else {
    setup.stdin_bytes = options.input;
  }
  if (options.stdout_on_terminal) setup.stdout_fd = terminal.secondary;
  Child child = start_prefscan(dir, args, setup);
  // From here on only the child holds the secondary side, so the primary
  // side reports EIO once the program has ended and its output is drained.
  close(terminal.secondary);
  terminal.secondary = -1;

  if (options.stdin_on_terminal) {
    std::string_view typed = options.input;
    while (!typed.empty()) {
      const ssize_t n = write(terminal.primary, typed.data(), typed.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      typed.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Read until EIO; a program that waits for input that never comes is
  // killed at its deadline, and the test fails.
  std::string from_terminal;
  while (!child.past_deadline()) {
    pollfd p{terminal.primary, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(terminal.primary, buffer, sizeof buffer);
    if (n > 0) {
      from_terminal.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // EIO: no one holds the secondary side any more
    }
  }
  RunResult r = child.wait();
  if (options.stdout_on_terminal) r.out = from_terminal;
  return r;
}

}  // namespace prefscan::testing
