// Field editing: one field's characters from an item, and an item from one
// field's characters. Output fields never fail; input fields say why not.
#pragma once

#include <cstdint>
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

// Aw: the first w characters of the text, or the text right-aligned behind
// blanks when it is shorter.
void edit_text(char* out, std::string_view text, int w);

enum class InputFault : std::uint8_t { kNone, kInvalidCharacter, kOutOfRange };

// Iw input: blanks and tabs are dropped; an optional sign, then digits; an
// empty field, or a sign alone, is 0.
InputFault read_decimal(std::string_view field, std::int32_t& value);

}  // namespace prefscan
