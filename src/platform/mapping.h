// A window of a regular file mapped into memory, read-only, so that the
// file's bytes can be used where they lie instead of being copied out by
// read(). Its pages come in one at a time, when they are first read: a
// page brought in with the mapping (MAP_POPULATE) is brought in by a loop
// in the kernel that no handled signal interrupts, and that asks again and
// again for a page the disk cannot deliver.
//
// A read of a mapped byte can fail where a read() call would have returned
// an error or the end of the file: when the file has been cut shorter since
// the window was mapped (the pages past its new end are taken away), or
// when a page cannot be brought in (an I/O error). The system then raises a
// bus error. Inside the window, the handler puts a page of zeros where the
// failed page was, records the fault and lets the read go on; the caller
// asks for the record once it has read what it needed, and leaves the
// window to read() from there. A bus error outside the window ends the
// process as it would have without the handler.
#pragma once

#include <sys/types.h>

#include <cstddef>

// The window's state is exposed here only so that window_faulted() is
// inlined into the block loop; nothing outside src/platform writes it.
#include "platform/state.h"

namespace prefscan {

// The size of the system's pages, a power of two: window offsets are
// multiples of it.
std::size_t page_size();

// Maps `length` bytes of `fd` from `offset` (a multiple of the page size),
// in place of any window mapped before. Its first byte, or nullptr with the
// errno in `error` when the file cannot be mapped (or the bus-error handler
// cannot be installed).
const char* map_window(int fd, off_t offset, std::size_t length, int& error);

// Unmaps the window, if there is one.
void unmap_window();

// Whether a read of a byte of the window has failed since it was mapped
// (false when no window is mapped). A failed page reads as zeros from then
// on.
inline bool window_faulted() { return mapping.faulted != 0; }

}  // namespace prefscan
