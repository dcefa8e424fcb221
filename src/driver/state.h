// The run state of the driver's units: the input connection, the held
// console input, the dialogue and the end of the process. The units keep
// it here, in one visible place, so that the test support can put it back
// to its start-up value.
//
// Ownership: only the units of this folder include this header and write
// this state; outside src/ the test support includes it to put the state
// back. tools/lint.sh fails on any other include.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/file_name.h"

namespace prefscan {

struct InputState {
  int fd = -1;
  FileName name;
  bool may_wait = false;        // reads can wait for a writer (a FIFO, a pipe)
  std::size_t chunk_begin = 0;  // first byte of the chunk not yet handed out
  std::size_t chunk_end = 0;    // one past the last byte read
  bool ended = false;           // a read has met the end of the file
  int failed = 0;               // the failure of the read after the bytes held
  // A regular file is read in place, a mapped window at a time, until a
  // window cannot be mapped; the reads above take over from there.
  bool mapped = false;
  const char* window = nullptr;   // the window's first byte, or nullptr
  off_t window_offset = 0;        // the file offset of window[0]
  std::size_t window_length = 0;  // bytes mapped, a page past the blocks when the file has it
  std::size_t blocks_end = 0;     // one past the last byte of the window's blocks
  std::size_t next = 0;           // the next block's place in the window
  std::size_t page = 0;           // the page size, a power of two
};
extern constinit InputState input;

struct ConsoleInputState {
  std::size_t next = 0;    // first held byte not yet taken
  std::size_t filled = 0;  // one past the last held byte
  // A carriage return ended the last request answer; the byte after it
  // belongs to no line and is skipped when the next line is read.
  bool skip_pending = false;
};
extern constinit ConsoleInputState console_input;

inline constexpr std::size_t kInfileLength = 80;

struct DialogueState {
  // The number of the next command-line argument a blank-name connection
  // may take; 0 is the program's own name.
  int argument_cursor = 1;
  FileName name_text;
  // The driver's copy of argument 1 or of its typed answer; never used to
  // open anything.
  char INFILE[kInfileLength] = {};
};
extern constinit DialogueState dialogue;

struct ProcessEndState {
  bool end_of_run_started = false;
};
extern constinit ProcessEndState process_end;

}  // namespace prefscan
