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
std::string_view message_for(ErrorNumber number);

// The designation of every internal work text.
inline constexpr std::string_view kInternalUnit = "internal";
// The designation of standard input and of the console output stream.
inline constexpr std::string_view kConsoleUnit = "CON";

}  // namespace prefscan
