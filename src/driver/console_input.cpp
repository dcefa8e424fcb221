#include "driver/console_input.h"

#include <unistd.h>

#include "driver/state.h"
#include "platform/io.h"

namespace prefscan {

constinit ConsoleInputState console_input;

namespace {

// Bytes taken from a pipe or file per read; the few short answers of a run
// arrive in one read.
constexpr std::size_t kInputChunk = 4096;

char line[kHeldLineLength];
char held[kInputChunk];

enum class Next : std::uint8_t { kByte, kEnd, kFailed };

Next next_byte(char& c) {
  if (console_input.next == console_input.filled) {
    const ReadResult r = read_some(STDIN_FILENO, held, sizeof held, reads_may_wait(STDIN_FILENO));
    if (r.error != 0) return Next::kFailed;
    if (r.count == 0) return Next::kEnd;
    console_input.next = 0;
    console_input.filled = r.count;
  }
  c = held[console_input.next++];
  return Next::kByte;
}

// One read of whatever the device gives as a line. A terminal gives what
// was typed up to the line end; a device that never ends a line (/dev/zero)
// gives one buffer, and so does not keep the program reading forever.
ConsoleLine read_device_line(bool terminal) {
  const ReadResult r = read_some(STDIN_FILENO, line, sizeof line, true);
  if (r.error != 0) return {{}, 0, LineEnd::kReadFailed, terminal};
  if (r.count == 0) return {{}, 0, LineEnd::kEndOfInput, terminal};
  std::size_t length = r.count;
  if (line[length - 1] == '\n') {
    --length;
    if (length > 0 && line[length - 1] == '\r') --length;
  }
  return {{line, length}, length, LineEnd::kComplete, terminal};
}

// How a line from a pipe or a file ends.
enum class Form : std::uint8_t {
  kRequest,  // at a line feed, or at a carriage return that takes the next byte
  kPrompt,   // at a line feed only; a carriage return right before it is dropped
};

ConsoleLine read_piped_line(Form form) {
  std::size_t kept = 0;
  std::size_t length = 0;
  bool carriage_return = false;  // the prompt's last byte was one, not yet kept
  auto result = [&](LineEnd end) { return ConsoleLine{{line, kept}, length, end, false}; };
  auto keep = [&](char c) {
    if (kept < sizeof line) line[kept++] = c;
    ++length;
  };
  char c = 0;
  if (console_input.skip_pending) {
    console_input.skip_pending = false;
    if (next_byte(c) == Next::kFailed) return result(LineEnd::kReadFailed);
  }
  while (true) {
    switch (next_byte(c)) {
      case Next::kEnd: return result(LineEnd::kEndOfInput);
      case Next::kFailed: return result(LineEnd::kReadFailed);
      case Next::kByte: break;
    }
    if (c == '\n') return result(LineEnd::kComplete);
    if (form == Form::kRequest && c == '\r') {
      console_input.skip_pending = true;
      return result(LineEnd::kComplete);
    }
    if (carriage_return) keep('\r');
    carriage_return = c == '\r';
    if (!carriage_return) keep(c);
  }
}

ConsoleLine read_line(Form form) {
  if (!is_character_device(STDIN_FILENO)) return read_piped_line(form);
  return read_device_line(is_terminal(STDIN_FILENO));
}

}  // namespace

ConsoleLine read_request_line() { return read_line(Form::kRequest); }

ConsoleLine read_prompt_line() { return read_line(Form::kPrompt); }

}  // namespace prefscan
