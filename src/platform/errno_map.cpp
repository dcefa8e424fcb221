/*
 * Maps an errno from a failed open or write to what the run reports; any errno not named falls to
 * the default, a bad name for an open and the other class for a write.
 */
#include "platform/errno_map.h"

#include <cerrno>

namespace prefscan {

ErrorNumber open_error_for(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ErrorNumber::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return ErrorNumber::kAccessDenied;
    default: return ErrorNumber::kInvalidName;
  }
}

WriteFault write_fault_for(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WriteFault::kNoSpace;
    case EACCES:
    case EPERM: return WriteFault::kRefused;
    default: return WriteFault::kOther;
  }
}

ErrorNumber write_error_for(int error) {
  // Only the no-space class gets its own number, so a refused write and any other fault both
  // report 6421.
  return write_fault_for(error) == WriteFault::kNoSpace ? ErrorNumber::kNoSpace
                                                        : ErrorNumber::kWriteRefused;
}

}  // namespace prefscan
