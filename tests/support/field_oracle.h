// Fields as the C library's snprintf writes them, with the two rules that
// it lacks added on top: a decimal text too long for its field shows
// asterisks, and a hexadecimal one keeps its lowest digits. It shares no
// code with the field editors, so a sweep of values can hold them to it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace prefscan::testing {

// Iw.m: printf's precision is the least number of digits (none for 0 at
// precision 0) and its width the columns to right-align in.
inline std::string oracle_decimal(std::int32_t value, int w, int m) {
  std::string text(static_cast<std::size_t>(w + m) + 16, '\0');
  const int n = std::snprintf(text.data(), text.size(), "%*.*d", w, m, value);
  if (n > w) return std::string(static_cast<std::size_t>(w), '*');
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// Zw of an item whose bit pattern is `bits` (the low 16 of a 16-bit item).
inline std::string oracle_hex(std::uint32_t bits, int w) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(bits));
  if (n > w) return std::string(digits + n - w, static_cast<std::size_t>(w));
  return std::string(static_cast<std::size_t>(w - n), ' ') + std::string(digits, n);
}

// Aw: printf's precision cuts a text, its width right-aligns it.
inline std::string oracle_text(const std::string& text, int w) {
  std::string out(static_cast<std::size_t>(w) + text.size() + 1, '\0');
  const int n = std::snprintf(out.data(), out.size(), "%*.*s", w, w, text.c_str());
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Values around every power of ten, both signs, the ends of the range, and
// `randoms` more drawn from a fixed seed: where decimal fields turn from
// one width to the next, from fitting to asterisks.
inline std::vector<std::int32_t> edge_values(int randoms) {
  std::vector<std::int32_t> v = {0, INT32_MIN, INT32_MIN + 1, INT32_MAX};
  for (std::int64_t p = 1; p <= 1000000000; p *= 10) {
    for (const std::int64_t d : {-1, 0, 1}) {
      v.push_back(static_cast<std::int32_t>(p + d));
      v.push_back(static_cast<std::int32_t>(-(p + d)));
    }
  }
  std::mt19937 rng(7);
  for (int i = 0; i < randoms; ++i) v.push_back(static_cast<std::int32_t>(rng()));
  return v;
}

}  // namespace prefscan::testing
