#include "textio/frames.h"

#include <cstdlib>

#include "textio/state.h"

namespace prefscan {

constinit FrameStack frame_stack;

RoutineFrame::RoutineFrame(const char* routine, std::source_location where)
    : depth_(frame_stack.count) {
  if (frame_stack.count == kMaxFrames) std::abort();  // a design fault, not a run-time one
  frame_stack.frame[frame_stack.count++] = {routine, where.file_name(), where.line()};
}

RoutineFrame::~RoutineFrame() { frame_stack.count = depth_; }

void RoutineFrame::call(void (*routine)(), std::source_location where) {
  frame_stack.frame[depth_].file = where.file_name();
  frame_stack.frame[depth_].line = where.line();
  routine();
}

void set_current_position(std::source_location where) {
  if (frame_stack.count == 0) return;
  FramePosition& top = frame_stack.frame[frame_stack.count - 1];
  top.file = where.file_name();
  top.line = where.line();
}

std::span<const FramePosition> active_frames() {
  return {frame_stack.frame, static_cast<std::size_t>(frame_stack.count)};
}

}  // namespace prefscan
