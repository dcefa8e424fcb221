// Blanks around texts. Only the blank itself (character 32) counts; a tab
// is an ordinary character here.
#pragma once

#include <string_view>

namespace prefscan {

constexpr std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

constexpr std::string_view without_surrounding_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return without_trailing_blanks(s);
}

}  // namespace prefscan
