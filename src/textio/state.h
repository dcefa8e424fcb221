// The run state of the text and failure layer: the stack of routine frames.
// Its units keep it here, in one visible place, so that the test support
// can put it back to its start-up value.
//
// Ownership: only the units of this folder include this header and write
// this state; outside src/ the test support includes it to put the state
// back. tools/lint.sh fails on any other include.
#pragma once

#include <cstdint>

namespace prefscan {

struct FramePosition {
  const char* routine;  // nullptr for the main program
  const char* file;     // as the compiler names the source file
  std::uint_least32_t line;
};

// The deepest chain in the system is the main program with PREFCH on top;
// the headroom is for tests that stack their own frames.
inline constexpr int kMaxFrames = 8;

struct FrameStack {
  FramePosition frame[kMaxFrames] = {};
  int count = 0;
};
extern constinit FrameStack frame_stack;

}  // namespace prefscan
