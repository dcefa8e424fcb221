/*
 * Holds the process-wide frame stack and records the innermost frame's source position.
 */
#include "textio/frames.h"

#include "textio/state.h"

namespace prefscan {

constinit FrameStack frame_stack;

void set_current_position(std::source_location where) {
  // With no frame active, the position is dropped.
  if (frame_stack.count == 0) return;
  FramePosition& top = frame_stack.frame[frame_stack.count - 1];
  top.file = where.file_name();
  top.line = where.line();
}

std::span<const FramePosition> active_frames() {
  return {frame_stack.frame, static_cast<std::size_t>(frame_stack.count)};
}

}  // namespace prefscan
