// Routine frames: which routines are active and the line each one is at.
//
// The fatal error report lists the active routines, innermost first, each
// with the source position it was executing. A routine registers itself for
// as long as it runs with a RoutineFrame. Positions are recorded only where
// they matter, so the hot path pays nothing for a frame but its push and
// pop: a failure records the failing statement in the innermost frame, and
// a call into a routine that has a frame of its own records the call.
#pragma once

#include <cstdlib>
#include <source_location>
#include <span>

// The frame stack is exposed here only so that a frame's push and pop are
// inlined; nothing outside this header writes it.
#include "textio/state.h"

namespace prefscan {

// Inline, as a routine's entry and exit are on the path of every block.
class RoutineFrame {
 public:
  // A routine name of nullptr registers the main program.
  explicit RoutineFrame(const char* routine,
                        std::source_location where = std::source_location::current())
      : depth_(frame_stack.count) {
    if (frame_stack.count == kMaxFrames) std::abort();  // a design fault, not a run-time one
    frame_stack.frame[frame_stack.count++] = {routine, where.file_name(), where.line()};
  }
  ~RoutineFrame() { frame_stack.count = depth_; }
  RoutineFrame(const RoutineFrame&) = delete;
  RoutineFrame& operator=(const RoutineFrame&) = delete;

  // Calls `routine`, a routine with a frame of its own, with this frame
  // standing at the call, so that a failure inside shows this routine at
  // the line of the call.
  void call(void (*routine)(), std::source_location where = std::source_location::current()) {
    frame_stack.frame[depth_].file = where.file_name();
    frame_stack.frame[depth_].line = where.line();
    routine();
  }

 private:
  int depth_;
};

// Records `where` as the position of the innermost active routine.
void set_current_position(std::source_location where);

// The active frames, main program first, innermost last.
std::span<const FramePosition> active_frames();

}  // namespace prefscan
