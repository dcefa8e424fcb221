// Field editing: one field's characters from an item, and an item from one
// field's characters. Output fields never fail; input fields say why not.
//
// Each kind of field has one editor, and the read of a decimal field is one
// function. They take the field's width and digit count as ordinary
// arguments: the general walk over a layout passes what it parsed, and a
// layout planned while compiling passes constants, which the compiler folds
// into the few instructions that one field needs. Both are constexpr, so
// the same rule also runs in static_assert tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "textio/layout.h"

namespace prefscan {

// The digits of hexadecimal fields, upper case.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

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

// Fields are a few columns wide: a plain loop beats a call to memset.
constexpr void fill(char* out, char c, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n; ++i) out[i] = c;
}

}  // namespace fields_detail

// What a read passes over: blanks and tabs alike.
constexpr bool is_read_blank(char c) { return c == ' ' || c == '\t'; }

// Iw.m: right-aligned in w columns with at least m digits and a "-" for a
// negative value; w asterisks when the text does not fit. With m = 0 a
// value of 0 shows no digit at all.
constexpr void edit_decimal(char* out, std::int32_t value, int w, int m) {
  using fields_detail::kDigitPairs;
  const bool negative = value < 0;
  std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // The text fits when its digits, at least m of them, and its sign fit the
  // columns; ten columns hold every 32-bit magnitude.
  const int room = w - (negative ? 1 : 0);
  if (room < m ||
      (room < 10 && magnitude >= fields_detail::kPowersOfTen[static_cast<std::size_t>(room)])) {
    fields_detail::fill(out, '*', w);
    return;
  }
  // Blanks first: a field's width is a constant where speed matters, so
  // this is a few stores, and only the digits and sign remain to be put.
  fields_detail::fill(out, ' ', w);
  char* p = out + w;
  // The text fits, so its digits take no more columns than the width:
  // bounded by the width, the pairs below are none at all, or one, for the
  // narrow fields of a planned layout.
  for (int left = w; left > 2 && magnitude >= 100; left -= 2) {
    const std::size_t pair = std::size_t{2} * (magnitude % 100);
    magnitude /= 100;
    p -= 2;
    p[0] = kDigitPairs[pair];
    p[1] = kDigitPairs[pair + 1];
  }
  // What is left is 1..99, or the whole value 0.
  if (w >= 2 && magnitude >= 10) {
    const std::size_t pair = std::size_t{2} * magnitude;
    p -= 2;
    p[0] = kDigitPairs[pair];
    p[1] = kDigitPairs[pair + 1];
  } else if (magnitude != 0 || m > 0) {
    *--p = static_cast<char>('0' + magnitude);
  }
  // One digit is there whenever m asks for any: only m > 1 can need zeros.
  if (m > 1) {
    while (out + w - p < m) *--p = '0';
  }
  if (negative) *--p = '-';
}

// Zw: the significant hexadecimal digits of `bits` (at least one),
// right-aligned; when there are more than w, only the w lowest ones. The
// lowest column always shows a digit; a column to its left shows one while
// any bits are left above, and a blank from then on.
constexpr void edit_hex(char* out, std::uint32_t bits, int w) {
  out[w - 1] = kHexDigits[bits & 0xF];
  for (int i = w - 2; i >= 0; --i) {
    bits >>= 4;
    out[i] = bits != 0 ? kHexDigits[bits & 0xF] : ' ';
  }
}

// Aw: the first w characters of the text, or the text right-aligned behind
// blanks when it is shorter.
constexpr void edit_text(char* out, std::string_view text, int w) {
  const auto width = static_cast<std::size_t>(w);
  if (text.size() >= width) {
    text.copy(out, width);
    return;
  }
  const std::size_t pad = width - text.size();
  fields_detail::fill(out, ' ', static_cast<std::ptrdiff_t>(pad));
  text.copy(out + pad, text.size());
}

// The bit pattern a hexadecimal field shows of an integer item: 8 digits of
// a 32-bit item, 4 of a 16-bit one.
constexpr std::uint32_t hex_bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }
constexpr std::uint32_t hex_bits(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// One item in a field of kind `op` (kInt, kHex or kChar), w columns wide.
// An item of the other sort than its field (no layout of the system has
// one) shows asterisks for a text in a number's field and blanks for a
// number in a text's field.
template <class V>
constexpr void edit_field(char* out, Op op, int w, int m, V item) {
  if constexpr (std::is_same_v<V, std::string_view>) {
    if (op == Op::kChar) {
      edit_text(out, item, w);
    } else {
      fields_detail::fill(out, '*', w);  // no number to show
    }
  } else {
    static_assert(std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int16_t>,
                  "an item is a 32-bit or 16-bit integer or a text");
    if (op == Op::kInt) {
      edit_decimal(out, item, w, m);
    } else if (op == Op::kHex) {
      edit_hex(out, hex_bits(item), w);
    } else {
      edit_text(out, {}, w);  // no text to show
    }
  }
}

enum class InputFault : std::uint8_t { kNone, kInvalidCharacter, kOutOfRange, kNoNumber };

// The w columns of a record from `column` (counted from 0) that a field
// reads: columns past the record's end are blanks, which a read drops, so
// they are simply not there.
constexpr std::string_view field_columns(std::string_view record, std::size_t column,
                                         std::size_t w) {
  return column < record.size() ? record.substr(column, w) : std::string_view();
}

// What a decimal read does with a blank or tab (and a comma).
enum class Blanks : std::uint8_t {
  // A field's: dropped wherever they stand; an empty field, or a sign
  // alone, is 0.
  kDropped,
  // Free-form: the number is the first run of other characters, which a
  // blank, tab or comma ends; a text with no such run holds no number
  // (kNoNumber), and a sign alone is no number either (kInvalidCharacter).
  kEndTheNumber,
};

// The decimal read, of a field (Iw input) and of a free-form text alike: an
// optional sign, then digits; anything else, a sign after a digit
// included, is an invalid character, and a value beyond 32 bits is out of
// range. `value` is set only when the read succeeds.
constexpr InputFault read_decimal(std::string_view text, std::int32_t& value,
                                  Blanks blanks = Blanks::kDropped) {
  const bool free_form = blanks == Blanks::kEndTheNumber;
  bool negative = false;
  bool seen_sign = false;
  bool seen_digit = false;
  // Stops growing just past 2^31, so that any number of digits is safe and
  // -2147483648 still fits.
  constexpr std::int64_t kPastTheRange = 2147483648LL + 1;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      seen_digit = true;
      magnitude = std::min(magnitude * 10 + (c - '0'), kPastTheRange);
      continue;
    }
    const bool begun = seen_sign || seen_digit;
    if (is_read_blank(c) || (free_form && c == ',')) {
      if (free_form && (begun || c == ',')) break;
    } else if ((c == '+' || c == '-') && !begun) {
      seen_sign = true;
      negative = c == '-';
    } else {
      return InputFault::kInvalidCharacter;
    }
  }
  if (free_form && !seen_digit) {
    return seen_sign ? InputFault::kInvalidCharacter : InputFault::kNoNumber;
  }
  if (magnitude > (negative ? 2147483648LL : 2147483647LL)) return InputFault::kOutOfRange;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return InputFault::kNone;
}

}  // namespace prefscan
