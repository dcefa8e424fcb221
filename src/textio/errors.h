// Statement kinds and unit designations of the fatal error report, and the
// message line of each error number.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/error_number.h"

namespace prefscan {

// What was running when a failure happened.
enum class Statement : std::uint8_t { kRead, kWrite, kOpen, kCheck };

// One line naming the failure, shown after "- " in the report.
constexpr std::string_view message_for(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::kIndexOutOfBounds: return "table index outside the bounds of its table";
    case ErrorNumber::kIntegerOverflow:
      return "integer overflow in addition, subtraction or multiplication";
    case ErrorNumber::kIntegerOutOfRange: return "integer value outside the range of its item";
    case ErrorNumber::kInvalidCharacter: return "invalid character in an integer field";
    case ErrorNumber::kNarrowingOverflow: return "value does not fit the narrower integer";
    case ErrorNumber::kConsoleLineTooLong: return "console input line longer than the input buffer";
    case ErrorNumber::kInvalidName: return "open request refused as invalid";
    case ErrorNumber::kAccessDenied: return "access to the file denied";
    case ErrorNumber::kFileNotFound: return "file not found";
    case ErrorNumber::kWriteRefused: return "write refused by the file";
    case ErrorNumber::kNoSpace: return "no space left on device";
    case ErrorNumber::kReadFailed: return "read failed";
    case ErrorNumber::kEndOfFile: return "end of file";
    case ErrorNumber::kPastEndOfText: return "write past the end of an internal text";
  }
  return "unknown failure";
}

// The designation of every internal work text.
inline constexpr std::string_view kInternalUnit = "internal";
// The designation of standard input and of the console output stream.
inline constexpr std::string_view kConsoleUnit = "CON";

}  // namespace prefscan
