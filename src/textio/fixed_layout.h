// Layouts whose every column is known while compiling.
//
// For a layout of one record whose fields all have a width, and a fixed
// number of items, the walk over the layout does not depend on the items'
// values: which field takes which item and at which column is the same for
// every block. plan_fixed() runs that walk at compile time and keeps the
// result as a flat list of steps at fixed columns; write_fixed() and
// read_fixed() then carry the steps out with the widths as constants, so a
// block pays neither for walking the layout nor for general field editing.
// The results are the same as those of write_formatted(), write_internal()
// and read_internal().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <source_location>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "textio/fatal.h"
#include "textio/fields.h"
#include "textio/layout.h"
#include "textio/transfer.h"
#include "textio/walk.h"

namespace prefscan {

struct FixedStep {
  Op op = Op::kEnd;  // kInt, kHex, kChar or kLiteral
  std::int16_t w = 0;
  std::int16_t m = 1;
  std::int16_t column = 0;  // counted from 0
  std::int16_t item = 0;    // fields: the item's index
  std::int16_t text = 0;    // literals: offset into FixedPlan::chars
  std::int16_t length = 0;
};

inline constexpr int kMaxFixedSteps = 96;

struct FixedPlan {
  FixedStep step[kMaxFixedSteps] = {};
  int count = 0;
  int length = 0;  // columns of the record
  bool no_advance = false;
  char chars[kMaxLayoutChars] = {};
};

// One function per reason a layout cannot be planned, called where the
// planner finds it. None is constexpr, and the planner runs only while
// compiling, so reaching one stops the build with a diagnostic that names
// the reason.
namespace unplannable_layout {
inline void a_character_field_without_a_width() {}
inline void a_fixed_layout_has_one_record() {}
inline void more_steps_than_a_fixed_plan_holds() {}
inline void a_column_or_width_past_the_range_of_a_step() {}
}  // namespace unplannable_layout

namespace fixed_detail {

// A column, width or item index for a step, which holds them in 16 bits.
constexpr std::int16_t step_number(std::ptrdiff_t v) {
  if (!std::in_range<std::int16_t>(v))
    unplannable_layout::a_column_or_width_past_the_range_of_a_step();
  return static_cast<std::int16_t>(v);
}

struct Planner {
  const Layout& layout;
  FixedPlan plan{};
  int pending = 0;      // blanks from X, put down only when a character follows
  int record_ends = 0;  // any at all means a second record

  constexpr void add(FixedStep s, int width) {
    if (plan.count == kMaxFixedSteps) {
      unplannable_layout::more_steps_than_a_fixed_plan_holds();
      return;
    }
    s.column = step_number(plan.length + pending);
    plan.length += pending + width;
    pending = 0;
    plan.step[plan.count++] = s;
  }
  constexpr void field(const Element& e, int item) {
    if (e.op == Op::kChar && e.w == 0) unplannable_layout::a_character_field_without_a_width();
    add({.op = e.op, .w = step_number(e.w), .m = step_number(e.m), .item = step_number(item)}, e.w);
  }
  constexpr void literal(std::string_view t) {
    add({.op = Op::kLiteral,
         .text = step_number(t.data() - layout.chars),
         .length = step_number(std::ssize(t))},
        static_cast<int>(t.size()));
  }
  constexpr void skip(int n) { pending = step_number(pending + n); }
  constexpr void record_end() { ++record_ends; }
  constexpr void no_advance() { plan.no_advance = true; }
};

}  // namespace fixed_detail

consteval FixedPlan plan_fixed(const Layout& layout, int items) {
  fixed_detail::Planner p{layout};
  walk_layout(layout, items, p);
  if (p.record_ends > 0) unplannable_layout::a_fixed_layout_has_one_record();
  for (int i = 0; i < kMaxLayoutChars; ++i) p.plan.chars[i] = layout.chars[i];
  return p.plan;
}

template <const Layout& L, std::size_t N>
inline constexpr FixedPlan kFixedPlan = plan_fixed(L, static_cast<int>(N));

namespace fixed_detail {

// What each item of a typed row is: the row's element types say it while
// compiling, so no step asks an item for its kind at run time. A row is a
// std::array, a std::tuple, or a tuple-like type of the program's own with
// std::tuple_size and a get<I>() that its type finds.
template <class V>
inline constexpr bool kIsText = std::is_same_v<V, std::string_view>;
template <class V>
inline constexpr bool kIsInteger =
    std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int16_t>;

// The record as far as it does not depend on the items: blanks, with the
// literal texts in their columns. Every write starts from a copy of it and
// puts in the fields alone.
template <const FixedPlan& P>
inline constexpr auto kImage = [] {
  std::array<char, (P.length > 0 ? P.length : 1)> image{};
  for (char& c : image) c = ' ';
  for (int i = 0; i < P.count; ++i) {
    const FixedStep& s = P.step[i];
    if (s.op != Op::kLiteral) continue;
    for (int k = 0; k < s.length; ++k) {
      image[static_cast<std::size_t>(s.column) + static_cast<std::size_t>(k)] = P.chars[s.text + k];
    }
  }
  return image;
}();

template <const FixedPlan& P, std::size_t I, class Row>
inline void put(char* out, const Row& items) {
  constexpr FixedStep s = P.step[I];
  char* at = out + s.column;
  if constexpr (s.op != Op::kLiteral) {
    using std::get;  // a row of the program's own finds its get() by its type
    const auto item = get<static_cast<std::size_t>(s.item)>(items);
    using V = std::remove_cvref_t<decltype(item)>;
    static_assert(kIsText<V> || kIsInteger<V>, "an item is a 32-bit or 16-bit integer or a text");
    if constexpr (s.op == Op::kChar) {
      if constexpr (kIsText<V>) {
        edit_text_as<s.w>(at, item);
      } else {
        edit_text_as<s.w>(at, {});
      }
    } else if constexpr (kIsText<V>) {
      for (int k = 0; k < s.w; ++k) at[k] = '*';  // no number to show
    } else if constexpr (s.op == Op::kInt && s.w == 1) {
      // One column holds a digit; anything else, a sign included, does not fit.
      const auto v = static_cast<std::uint32_t>(item);
      *at = v <= 9 ? static_cast<char>('0' + v) : '*';
    } else if constexpr (s.op == Op::kInt) {
      edit_decimal_as<s.w, s.m>(at, item);
    } else if constexpr (s.w == 1) {
      *at = kHexDigits[static_cast<std::uint32_t>(item) & 0xF];
    } else if constexpr (std::is_same_v<V, std::int16_t>) {
      edit_hex_as<s.w>(at, static_cast<std::uint16_t>(item));
    } else {
      edit_hex_as<s.w>(at, static_cast<std::uint32_t>(item));
    }
  }
}

template <const FixedPlan& P, class Row, std::size_t... I>
inline void fill(char* out, const Row& items, std::index_sequence<I...>) {
  std::memcpy(out, kImage<P>.data(), static_cast<std::size_t>(P.length));
  (put<P, I>(out, items), ...);
}

template <const FixedPlan& P, std::size_t I>
inline void get(std::string_view text, std::int32_t* items, std::source_location where) {
  constexpr FixedStep s = P.step[I];
  if constexpr (s.op == Op::kInt) {
    InputFault fault = InputFault::kNone;
    if constexpr (s.w == 1) {
      const char c = static_cast<std::size_t>(s.column) < text.size() ? text[s.column] : ' ';
      if (c >= '0' && c <= '9') {
        items[s.item] = c - '0';
      } else if (c == ' ' || c == '\t' || c == '+' || c == '-') {
        items[s.item] = 0;  // a blank, or a sign alone, is 0
      } else {
        fault = InputFault::kInvalidCharacter;
      }
    } else {
      const auto from = static_cast<std::size_t>(s.column);
      fault = read_decimal(from < text.size() ? text.substr(from, s.w) : std::string_view(),
                           items[s.item]);
    }
    end_run_on(fault, where);
  } else {
    static_assert(s.op == Op::kLiteral, "a fixed read takes decimal fields only");
  }
}

template <const FixedPlan& P, std::size_t... I>
inline void get_all(std::string_view text, std::int32_t* items, std::source_location where,
                    std::index_sequence<I...>) {
  (get<P, I>(text, items, where), ...);
}

}  // namespace fixed_detail

// write_formatted() for a layout planned at compile time. The items are a
// typed row: a std::array or std::tuple of std::int32_t (a 32-bit item),
// std::int16_t (a 16-bit item) and std::string_view (a text).
template <const Layout& L, class Row>
void write_fixed(RecordSink& unit, const Row& items,
                 std::source_location where = std::source_location::current()) {
  constexpr std::size_t N = std::tuple_size_v<Row>;
  constexpr int length = kFixedPlan<L, N>.length;
  constexpr int steps = kFixedPlan<L, N>.count;
  static_assert(length <= kMaxRecordLength);
  static char own_record[length > 0 ? length : 1];
  char* record = unit.record_space(static_cast<std::size_t>(length), where);
  if (record == nullptr) record = own_record;
  fixed_detail::fill<kFixedPlan<L, N>>(record, items, std::make_index_sequence<steps>{});
  unit.put_record({record, static_cast<std::size_t>(length)}, kFixedPlan<L, N>.no_advance, where);
}

// write_internal() for a layout planned at compile time; a record longer
// than the text fails the build instead of the run.
template <const Layout& L, std::size_t T, class Row>
void write_fixed(char (&text)[T], const Row& items) {
  constexpr std::size_t N = std::tuple_size_v<Row>;
  constexpr int length = kFixedPlan<L, N>.length;
  constexpr int steps = kFixedPlan<L, N>.count;
  static_assert(length <= static_cast<int>(T), "the record does not fit its text");
  fixed_detail::fill<kFixedPlan<L, N>>(text, items, std::make_index_sequence<steps>{});
  for (std::size_t c = length; c < T; ++c) text[c] = ' ';
}

// read_internal() for a layout of decimal fields planned at compile time.
template <const Layout& L, std::size_t N>
void read_fixed(std::string_view text, std::span<std::int32_t, N> items,
                std::source_location where = std::source_location::current()) {
  constexpr int steps = kFixedPlan<L, N>.count;
  fixed_detail::get_all<kFixedPlan<L, N>>(text, items.data(), where,
                                          std::make_index_sequence<steps>{});
}

}  // namespace prefscan
