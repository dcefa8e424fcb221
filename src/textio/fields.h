// Field editing: one field's characters from an item, and an item from one
// field's characters. Output fields never fail; input fields say why not.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/item.h"
#include "textio/layout.h"

namespace prefscan {

// The digits of hexadecimal fields, upper case.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Iw.m: right-aligned in w columns with at least m digits and a "-" for a
// negative value; w asterisks when the text does not fit.
void edit_decimal(char* out, std::int32_t value, const Element& field);

// Zw: the significant hexadecimal digits of the integer item's bit pattern
// (8 of a 32-bit item, 4 of a 16-bit one), right-aligned; when there are
// more than w, only the w lowest ones.
void edit_hex(char* out, const Item& item, const Element& field);

// edit_text() for a field whose width is known while compiling.
template <int W>
inline void edit_text_as(char* out, std::string_view text) {
  static_assert(W >= 1);
  if (text.size() >= static_cast<std::size_t>(W)) {
    text.copy(out, W);
    return;
  }
  const std::size_t pad = W - text.size();
  std::memset(out, ' ', pad);
  text.copy(out + pad, text.size());
}

// Aw: the first w characters of the text, or the text right-aligned behind
// blanks when it is shorter.
void edit_text(char* out, std::string_view text, int w);

namespace fields_detail {

// Two decimal digits for each value 0..99.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (std::size_t i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + (i / 10));
    t[(2 * i) + 1] = static_cast<char>('0' + (i % 10));
  }
  return t;
}();

// 10 to the power k, for k = 0..10.
inline constexpr std::array<std::uint64_t, 11> kPowersOfTen = [] {
  std::array<std::uint64_t, 11> t{};
  std::uint64_t p = 1;
  for (auto& v : t) {
    v = p;
    p *= 10;
  }
  return t;
}();

}  // namespace fields_detail

// edit_decimal() for a field whose width and digit count are known while
// compiling: the same characters, through a table of digit pairs.
template <int W, int M>
inline void edit_decimal_as(char* out, std::int32_t value) {
  static_assert(W >= 1 && M >= 1 && M <= W && W <= 10);
  using fields_detail::kDigitPairs;
  using fields_detail::kPowersOfTen;
  const bool negative = value < 0;
  std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // The text fits when its digits, and the sign, fit the columns.
  const int room = W - (negative ? 1 : 0);
  if (room < M || magnitude >= kPowersOfTen[static_cast<std::size_t>(room)]) {
    std::memset(out, '*', W);
    return;
  }
  std::memset(out, ' ', W);
  char* p = out + W;
  while (magnitude >= 100) {
    const std::size_t pair = std::size_t{2} * (magnitude % 100);
    magnitude /= 100;
    p -= 2;
    p[0] = kDigitPairs[pair];
    p[1] = kDigitPairs[pair + 1];
  }
  if (magnitude >= 10) {
    p -= 2;
    const std::size_t pair = std::size_t{2} * magnitude;
    p[0] = kDigitPairs[pair];
    p[1] = kDigitPairs[pair + 1];
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  // One digit at least is always there: only a field that asks for more
  // can need leading zeros.
  if constexpr (M > 1) {
    while (out + W - p < M) *--p = '0';
  }
  if (negative) *--p = '-';
}

// edit_hex() for a field whose width is known while compiling; `bits` is
// the item's bit pattern, 16 bits of a 16-bit item.
template <int W>
inline void edit_hex_as(char* out, std::uint32_t bits) {
  static_assert(W >= 1);
  const int significant = bits == 0 ? 1 : (32 - std::countl_zero(bits) + 3) / 4;
  const int shown = significant < W ? significant : W;
  for (int i = 0; i < W - shown; ++i) out[i] = ' ';
  for (int i = 0; i < shown; ++i) {
    out[W - 1 - i] = kHexDigits[bits & 0xF];
    bits >>= 4;
  }
}

enum class InputFault : std::uint8_t { kNone, kInvalidCharacter, kOutOfRange };

// Iw input: blanks and tabs are dropped; an optional sign, then digits; an
// empty field, or a sign alone, is 0.
InputFault read_decimal(std::string_view field, std::int32_t& value);

}  // namespace prefscan
