// One item of a transfer: a 32-bit or 16-bit integer, or a text. The size of
// an integer item decides how many hexadecimal digits its bit pattern has.
#pragma once

#include <cstdint>
#include <string_view>

namespace prefscan {

struct Item {
  enum class Kind : std::uint8_t { kInt32, kInt16, kText };
  Kind kind;
  std::int32_t value;
  std::string_view text;

  static constexpr Item int32(std::int32_t v) { return {Kind::kInt32, v, {}}; }
  static constexpr Item int16(std::int16_t v) { return {Kind::kInt16, v, {}}; }
  static constexpr Item chars(std::string_view t) { return {Kind::kText, 0, t}; }
};

}  // namespace prefscan
