// Refused: more_literal_characters_than_a_layout_holds
// A quoted literal one character longer than a layout holds in all.
#include <array>

#include "textio/layout.h"

namespace prefscan {

constexpr std::array<char, kMaxLayoutChars + 5> kText = [] {
  std::array<char, kMaxLayoutChars + 5> t{};
  t.fill('c');
  t[0] = '(';
  t[1] = '\'';
  t[t.size() - 2] = '\'';
  t[t.size() - 1] = ')';
  return t;
}();
inline constexpr Layout kRefused = layout_text({kText.data(), kText.size()});

}  // namespace prefscan
