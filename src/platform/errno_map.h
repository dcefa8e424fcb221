// What a failed system call means for the run, decided in one place.
#pragma once

#include "platform/error_number.h"

namespace prefscan {

// The error a refused open of the input file is reported with: a file that
// is not there is 6416, a refused access 6414, anything else the platform
// refusing the name (6412).
ErrorNumber open_error_for(int error);

// How a failed write is classed. The listing fails the run on every class;
// standard output only when it is full or refuses access.
enum class WriteFault : std::uint8_t {
  kNoSpace,  // no space on the device, a quota or the file-size limit
  kRefused,  // access refused
  kOther,    // anything else: an I/O error, a reader that went away
};
WriteFault write_fault_for(int error);

// The error a failed write is reported with: 6422 for no space, 6421 else.
ErrorNumber write_error_for(int error);

}  // namespace prefscan
