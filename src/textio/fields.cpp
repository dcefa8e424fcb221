/*
 * Turns integer and text items into the exact w characters of one output field, and reads a signed
 * decimal field back into a 32-bit value. The editors write into the caller's buffer with no
 * terminator. They take the width and digit count from an Element, and the hexadecimal editor also
 * takes the item's kind.
 */
#include "textio/fields.h"

#include <bit>
#include <cstring>

namespace prefscan {
namespace {

// Fields are a few columns wide: a plain loop beats a call to memset.
inline void fill(char* out, char c, int n) {
  for (int i = 0; i < n; ++i) out[i] = c;
}

}  // namespace

void edit_decimal(char* out, std::int32_t value, const Element& field) {
  const int w = field.w;
  const int m = field.m;
  // Digits of the magnitude, least significant first; 10 hold any 32-bit value.
  char digits[10];
  int n = 0;
  // Negating in unsigned arithmetic gives 2147483648 for the most negative value, which a signed
  // negation could not hold.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  while (magnitude != 0) {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  // Example: -42 with m = 3 and w = 6 gives n = 2, shown = 3 and length = 4, so two blanks and
  // then "-042"; with m = 0 a value of 0 is all blanks.
  const int shown = n > m ? n : m;  // leading zeros up to m digits
  const int length = shown + (value < 0 ? 1 : 0);
  if (length > w) {
    fill(out, '*', w);
    return;
  }
  int pos = w - length;
  fill(out, ' ', pos);
  if (value < 0) out[pos++] = '-';
  for (int i = shown; i-- > 0;) out[pos++] = i < n ? digits[i] : '0';
}

void edit_hex(char* out, const Item& item, const Element& field) {
  const int w = field.w;
  auto bits = static_cast<std::uint32_t>(item.value);
  if (item.kind == Item::Kind::kInt16) bits &= 0xFFFFu;
  // Significant digits: from the first non-zero one, and at least one.
  const int significant = bits == 0 ? 1 : (32 - std::countl_zero(bits) + 3) / 4;
  // With more digits than columns, only the w lowest digits are written, from the right.
  const int shown = significant < w ? significant : w;
  fill(out, ' ', w - shown);
  for (int i = 0; i < shown; ++i) {
    out[w - 1 - i] = kHexDigits[bits & 0xF];
    bits >>= 4;
  }
}

void edit_text(char* out, std::string_view text, int w) {
  const auto width = static_cast<std::size_t>(w);
  if (text.size() >= width) {
    std::memcpy(out, text.data(), width);
    return;
  }
  const std::size_t pad = width - text.size();
  std::memset(out, ' ', pad);
  text.copy(out + pad, text.size());
}

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

InputFault read_decimal(std::string_view field, std::int32_t& value) {
  bool negative = false;
  bool seen_sign = false;
  bool seen_digit = false;
  std::int64_t magnitude = 0;
  bool too_large = false;
  for (char c : field) {
    // Blanks are dropped wherever they stand, so an empty or all-blank field reads as 0.
    if (is_blank(c)) continue;
    if ((c == '+' || c == '-') && !seen_sign && !seen_digit) {
      seen_sign = true;
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      seen_digit = true;
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > 2147483648LL) {
        too_large = true;
        magnitude = 2147483648LL + 1;  // keeps the sum bounded
      }
    } else {
      return InputFault::kInvalidCharacter;
    }
  }
  const std::int64_t v = negative ? -magnitude : magnitude;
  // A negative value may reach 2147483648; the cap at 2^31 + 1 lands any longer run here. `value`
  // is left untouched on every fault.
  if (too_large || v > 2147483647LL || v < -2147483648LL) return InputFault::kOutOfRange;
  value = static_cast<std::int32_t>(v);
  return InputFault::kNone;
}

}  // namespace prefscan
