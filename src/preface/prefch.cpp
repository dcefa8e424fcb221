#include "preface/prefch.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "shared/blockdata.h"
#include "textio/checked.h"
#include "textio/fixed_layout.h"
#include "textio/frames.h"
#include "textio/layout.h"
#include "textio/transfer.h"

namespace prefscan {
namespace {

// Digit count of the nibble layout of types 8, 9 and 11 and of the
// bit-serial layout; 57 at every entry, 89 for a type 10 block.
std::int32_t NPREF = 0;
// The marker byte, IBYTE(IOFF+1) AND 255.
std::int32_t IMARK = 0;
// Work text of the packed layouts: each group of packed bytes is written
// into it as hexadecimal and read back as one-digit decimal fields.
char WRKSTR[10];

constexpr std::int32_t kMarker = 60;
constexpr std::int32_t kDigitsOfType15Nibbles = 89;
constexpr std::int32_t kDigitsOfType10 = 89;
constexpr std::int32_t kDigitsByDefault = 57;

// Writing a byte of 16 or more into a one-digit hexadecimal field keeps its
// low digit only, which is how the high nibble of the day-of-year hundreds
// byte drops out. A nibble of 10..15 becomes a letter that the decimal
// fields refuse, ending the run.
constexpr Layout kFirstGroupHex = layout_text("(z2,z1,z2)");
constexpr Layout kFirstGroupDigits = layout_text("(5i1)");
constexpr Layout kSecondGroupHex = layout_text("(3z2)");
constexpr Layout kSecondGroupDigits = layout_text("(6i1)");

bool is_nibble_type(std::int32_t type) { return type == 8 || type == 9 || type == 11; }
bool is_bit_serial_type(std::int32_t type) { return type == 10 || type == 12 || type == 13; }
bool is_packed_type(std::int32_t type) { return type == 2 || type == 3 || type == 6 || type == 7; }
bool needs_marker(std::int32_t type) {
  return type == 2 || type == 3 || type == 8 || type == 9 || type == 11;
}

// One digit per byte, from its low four bits: IPREF(1..count) from the
// bytes at IPOS onwards.
void nibble_layout(std::int32_t IPOS, std::int32_t count) {
  const unsigned char* bytes = IBYTE.run(IPOS, count);
  std::int32_t* digits = IPREF.run(1, count);
  for (std::int32_t i = 0; i < count; ++i) digits[i] = bytes[i] & 15;
}

// The digit of four bytes: bit 0 of the first byte is bit 0 of the digit,
// bit 0 of the fourth its bit 3. The four bytes are taken as one word in
// the order they stand: their bits 0 lie at bits 0, 8, 16 and 24 of it.
// Moving a copy down by 7 puts the second beside the first (bits 0-1) and
// the fourth beside the third (bits 16-17); moving that down by 14 puts
// the pair of bits 16-17 at bits 2-3.
inline std::int32_t bit_serial_digit(const unsigned char* b) {
  const std::uint32_t word =
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  const std::uint32_t bits = word & 0x01010101u;
  const std::uint32_t pairs = bits | bits >> 7;
  return static_cast<std::int32_t>((pairs | pairs >> 14) & 0xFu);
}

// The bytes passed over after digits 31 and 63 of types 10 and 12.
constexpr std::int32_t kBitSerialSkip = 128;

// Where the digits of a bit-serial layout lie, worked out while compiling
// from the layout's rule: four bytes per digit from IPOS on, and for types
// 10 and 12 another 128 after every digit i for which i + 1 is a multiple
// of 32. The digits fall into runs whose four-byte groups follow each other
// (digits 1..31, 32..63 and 64..89 at most), and each run is decoded whole.
struct BitSerialRun {
  int first = 0;  // digit number, from 1
  int count = 0;
  int offset = 0;  // of the run's first byte, counted from IPOS
};
struct BitSerialPlan {
  BitSerialRun run[3];
  int runs = 0;
  int bytes = 0;  // from IPOS to the last byte read
};

// Runs only while compiling: a rule that needed a fourth run, or an
// overflow, would stop the build.
consteval BitSerialPlan plan_bit_serial(int digits, bool skips) {
  BitSerialPlan p;
  int at = 0;
  for (int i = 1; i <= digits; ++i) {
    if (p.runs == 0 || p.run[p.runs - 1].offset + 4 * p.run[p.runs - 1].count != at) {
      p.run[p.runs++] = {.first = i, .count = 0, .offset = at};
    }
    ++p.run[p.runs - 1].count;
    at += 4;
    if (skips && (i + 1) % 32 == 0) at += kBitSerialSkip;
  }
  const BitSerialRun& last = p.run[p.runs - 1];
  p.bytes = last.offset + 4 * last.count;
  return p;
}

// One run: its digits from its bytes, the bounds of both proved while
// compiling against the window and the digits of the whole layout.
template <const BitSerialPlan& P, int R, std::size_t Digits, std::size_t Bytes>
inline void bit_serial_run(std::span<const unsigned char, Bytes> window,
                           std::span<std::int32_t, Digits> digits) {
  constexpr BitSerialRun run = P.run[R];
  const auto bytes = window.template subspan<run.offset, 4 * run.count>();
  const auto out = digits.template subspan<run.first - 1, run.count>();
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = bit_serial_digit(bytes.data() + 4 * k);
}

template <int Digits, bool Skips>
void bit_serial_digits() {
  static constexpr BitSerialPlan kPlan = plan_bit_serial(Digits, Skips);
  const std::int32_t IPOS = add(IOFF, 4);
  // The whole window's index range is checked at once.
  const std::span<const unsigned char, kPlan.bytes> window(IBYTE.run(IPOS, kPlan.bytes),
                                                           kPlan.bytes);
  const auto digits = IPREF.slice<1, Digits>();
  [&]<int... R>(std::integer_sequence<int, R...>) {
    (bit_serial_run<kPlan, R>(window, digits), ...);
  }(std::make_integer_sequence<int, kPlan.runs>{});
}

// One digit per four bytes. Type 10 has 89 digits, types 12 and 13 57;
// types 10 and 12 pass over 128 bytes after digits 31 and 63, so that
// their digits lie in every second 128-byte frame of the block.
void bit_serial_layout() {
  if (ITYPE == 10) {
    NPREF = kDigitsOfType10;
    bit_serial_digits<kDigitsOfType10, true>();
  } else if (ITYPE == 12) {
    bit_serial_digits<kDigitsByDefault, true>();
  } else {
    bit_serial_digits<kDigitsByDefault, false>();
  }
}

// The byte positions of the packed layouts, fixed rather than counted from
// IOFF: three bytes of year and day of year, then three of the time of day.
struct PackedBytes {
  std::int32_t year_and_day[3];
  std::int32_t time_of_day[3];
};
constexpr PackedBytes kPackedBytes{{4, 5, 6}, {9, 10, 11}};
constexpr PackedBytes kType15PackedBytes{{11, 12, 13}, {16, 17, 18}};

// One group of packed bytes: written into WRKSTR under the hexadecimal
// layout `Hex`, then read back under the one-digit decimal layout `Digits`
// into IPREF(First) onwards.
template <const Layout& Hex, const Layout& Digits, int First, int Count>
void packed_group(const std::int32_t (&bytes)[3]) {
  const std::array<std::int16_t, 3> items = {IBYTE(bytes[0]), IBYTE(bytes[1]), IBYTE(bytes[2])};
  write_fixed<Hex>(WRKSTR, items);
  read_fixed<Digits>(std::string_view(WRKSTR, sizeof WRKSTR), IPREF.slice<First, Count>());
}

// The first eleven digits as packed decimal, two to a byte, except the
// middle byte of the first group, which gives its low nibble only.
void packed_layout(const PackedBytes& at) {
  packed_group<kFirstGroupHex, kFirstGroupDigits, 1, 5>(at.year_and_day);
  packed_group<kSecondGroupHex, kSecondGroupDigits, 6, 6>(at.time_of_day);
}

}  // namespace

// The steps run in this order for every block, each test seeing ITYPE as
// the steps before it left it. The type sets of the layouts do not overlap
// and a lowered type is negative, so at most one layout runs and 100 is
// taken off at most once.
void PREFCH() {
  RoutineFrame frame("PREFCH");
  IPREF.clear();
  NPREF = kDigitsByDefault;
  ITYPE = IBYTE(1) & 15;
  IMARK = IBYTE(add(IOFF, 1)) & 255;

  if (needs_marker(ITYPE) && IMARK != kMarker) ITYPE = sub(ITYPE, 100);

  if (is_nibble_type(ITYPE)) nibble_layout(add(IOFF, 3), NPREF);

  if (is_bit_serial_type(ITYPE)) bit_serial_layout();

  if (ITYPE == 15) {
    if (IBYTE(add(IOFF, 3)) == 204 && IBYTE(add(IOFF, 4)) == 204) {
      if (IBYTE(add(IOFF, 9)) == 255) {
        packed_layout(kType15PackedBytes);
      } else {
        nibble_layout(add(IOFF, 8), kDigitsOfType15Nibbles);
      }
    } else {
      ITYPE = sub(ITYPE, 100);
    }
  }

  if (is_packed_type(ITYPE)) {
    if (IBYTE(add(IOFF, 2)) == 255) {
      packed_layout(kPackedBytes);
    } else {
      ITYPE = sub(ITYPE, 100);
    }
  }
}

}  // namespace prefscan
