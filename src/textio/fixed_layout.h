// Layouts whose every column is known while compiling.
//
// For a layout of one record whose fields all have a width, and a fixed
// number of items, the walk over the layout does not depend on the items'
// values: which field takes which item and at which column is the same for
// every block. plan_fixed() runs that walk at compile time and keeps the
// result as a flat list of steps at fixed columns; write_fixed() and
// read_fixed() then carry the steps out, calling the same field editors and
// the same read as the general transfers with the widths as constants, so a
// block pays neither for walking the layout nor for widths it does not
// know. The results are those of write_formatted(), write_internal() and
// read_internal().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <source_location>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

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
  RecordColumns columns{};
  int record_ends = 0;  // any at all means a second record

  constexpr void add(FixedStep s, int width) {
    if (plan.count == kMaxFixedSteps) {
      unplannable_layout::more_steps_than_a_fixed_plan_holds();
      return;
    }
    s.column = step_number(columns.take(width));
    plan.length = columns.length;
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
  constexpr void skip(int n) {
    columns.skip(n);
    step_number(columns.pending);
  }
  constexpr void record_end() { ++record_ends; }
  constexpr void no_advance() { plan.no_advance = true; }
};

}  // namespace fixed_detail

consteval FixedPlan plan_fixed(const Layout& layout, int items) {
  fixed_detail::Planner p{.layout = layout};
  walk_layout(layout, items, p);
  if (p.record_ends > 0) unplannable_layout::a_fixed_layout_has_one_record();
  for (int i = 0; i < kMaxLayoutChars; ++i) p.plan.chars[i] = layout.chars[i];
  return p.plan;
}

template <const Layout& L, std::size_t N>
inline constexpr FixedPlan kFixedPlan = plan_fixed(L, static_cast<int>(N));

namespace fixed_detail {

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

// Step I of a write: the field's characters from its item, through the one
// editor of its kind with the step's width and digit count as constants.
// Literals are in the image already.
template <const FixedPlan& P, std::size_t I, class Row>
inline void write_step(char* out, const Row& items) {
  constexpr FixedStep s = P.step[I];
  if constexpr (s.op != Op::kLiteral) {
    // The row's element types say what each item is while compiling. A row
    // is a std::array, a std::tuple, or a tuple-like type of the program's
    // own whose get<I>() its type finds.
    using std::get;
    const auto item = get<static_cast<std::size_t>(s.item)>(items);
    edit_field(out + s.column, s.op, s.w, s.m, item);
  }
}

template <const FixedPlan& P, class Row, std::size_t... I>
inline void write_steps(char* out, const Row& items, std::index_sequence<I...>) {
  std::memcpy(out, kImage<P>.data(), static_cast<std::size_t>(P.length));
  (write_step<P, I>(out, items), ...);
}

// Step I of a read: a decimal field through the one read of its kind.
template <const FixedPlan& P, std::size_t I>
inline void read_step(std::string_view text, std::int32_t* items, std::source_location where) {
  constexpr FixedStep s = P.step[I];
  if constexpr (s.op == Op::kInt) {
    end_run_on(read_decimal(field_columns(text, s.column, s.w), items[s.item]), where);
  } else {
    static_assert(s.op == Op::kLiteral, "a fixed read takes decimal fields only");
  }
}

template <const FixedPlan& P, std::size_t... I>
inline void read_steps(std::string_view text, std::int32_t* items, std::source_location where,
                       std::index_sequence<I...>) {
  (read_step<P, I>(text, items, where), ...);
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
  fixed_detail::write_steps<kFixedPlan<L, N>>(record, items, std::make_index_sequence<steps>{});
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
  fixed_detail::write_steps<kFixedPlan<L, N>>(text, items, std::make_index_sequence<steps>{});
  for (std::size_t c = length; c < T; ++c) text[c] = ' ';
}

// read_internal() for a layout of decimal fields planned at compile time.
template <const Layout& L, std::size_t N>
void read_fixed(std::string_view text, std::span<std::int32_t, N> items,
                std::source_location where = std::source_location::current()) {
  constexpr int steps = kFixedPlan<L, N>.count;
  fixed_detail::read_steps<kFixedPlan<L, N>>(text, items.data(), where,
                                             std::make_index_sequence<steps>{});
}

}  // namespace prefscan
