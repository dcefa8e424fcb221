// Guards for the system's own arithmetic and tables.
//
// Every table of the system is indexed from 1 and every integer addition,
// subtraction and multiplication is signed 32-bit; a guard that fires ends
// the run with the check report (6096, 6099, 6106) at the guarded statement.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <utility>

#include "textio/fatal.h"

namespace prefscan {

[[noreturn]] inline void check_failed(ErrorNumber number, std::source_location where) {
  fatal({number, Statement::kCheck, {}}, where);
}

// A fixed table of N entries indexed 1..N; an index outside is 6096.
template <class T, int N>
struct Table {
  static_assert(N > 0);
  T entry[N];

  constexpr T& operator()(std::int32_t i,
                          std::source_location where = std::source_location::current()) {
    if (i < 1 || i > N) check_failed(ErrorNumber::kIndexOutOfBounds, where);
    return entry[i - 1];
  }
  constexpr const T& operator()(
      std::int32_t i, std::source_location where = std::source_location::current()) const {
    if (i < 1 || i > N) check_failed(ErrorNumber::kIndexOutOfBounds, where);
    return entry[i - 1];
  }
  // Entries first..first+count-1, the index of each checked once for the
  // whole run: a run that does not lie inside the table is 6096.
  constexpr T* run(std::int32_t first, std::int32_t count,
                   std::source_location where = std::source_location::current()) {
    if (first < 1 || count < 0 || count > N || first > N - count + 1) {
      check_failed(ErrorNumber::kIndexOutOfBounds, where);
    }
    return entry + (first - 1);
  }

  // Entries First..First+Count-1 as one span, its bounds checked while
  // compiling, so that every index through it stays guarded.
  template <int First, int Count>
  constexpr std::span<T, Count> slice() {
    static_assert(First >= 1 && Count >= 1 && First + Count - 1 <= N,
                  "the slice lies outside its table");
    return std::span<T, Count>(entry + (First - 1), Count);
  }
  template <int First, int Count>
  constexpr std::span<const T, Count> slice() const {
    static_assert(First >= 1 && Count >= 1 && First + Count - 1 <= N,
                  "the slice lies outside its table");
    return std::span<const T, Count>(entry + (First - 1), Count);
  }
  static constexpr int size() { return N; }
  constexpr T* data() { return entry; }
  constexpr const T* data() const { return entry; }
};

inline std::int32_t add(std::int32_t a, std::int32_t b,
                        std::source_location where = std::source_location::current()) {
  std::int32_t r;
  if (__builtin_add_overflow(a, b, &r)) check_failed(ErrorNumber::kIntegerOverflow, where);
  return r;
}

inline std::int32_t sub(std::int32_t a, std::int32_t b,
                        std::source_location where = std::source_location::current()) {
  std::int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) check_failed(ErrorNumber::kIntegerOverflow, where);
  return r;
}

inline std::int32_t mul(std::int32_t a, std::int32_t b,
                        std::source_location where = std::source_location::current()) {
  std::int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) check_failed(ErrorNumber::kIntegerOverflow, where);
  return r;
}

// Converts to a narrower integer type; a value that does not fit is 6106.
template <class To, class From>
To narrow(From value, std::source_location where = std::source_location::current()) {
  if (!std::in_range<To>(value)) check_failed(ErrorNumber::kNarrowingOverflow, where);
  return static_cast<To>(value);
}

}  // namespace prefscan
