// The numbers that a fatal report shows after the letter F.
//
// They live at the bottom of the program because the platform's failures
// (an open refused, a write that found no space) are turned into them right
// where the system calls are made.
#pragma once

#include <cstdint>

namespace prefscan {

enum class ErrorNumber : std::int16_t {
  kIndexOutOfBounds = 6096,
  kIntegerOverflow = 6099,
  kIntegerOutOfRange = 6100,
  kInvalidCharacter = 6101,
  kNarrowingOverflow = 6106,
  kConsoleLineTooLong = 6407,
  kInvalidName = 6412,
  kAccessDenied = 6414,
  kFileNotFound = 6416,
  kWriteRefused = 6421,
  kNoSpace = 6422,
  kReadFailed = 6500,
  kEndOfFile = 6501,
  kPastEndOfText = 6600,
};

}  // namespace prefscan
