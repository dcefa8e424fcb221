// Refused: more_elements_than_a_layout_holds
// As many X as a layout holds elements; the closing parenthesis, an element
// too, is one more.
#include <array>

#include "textio/layout.h"

namespace prefscan {

constexpr std::array<char, kMaxLayoutElements + 2> kText = [] {
  std::array<char, kMaxLayoutElements + 2> t{};
  t.fill('x');
  t.front() = '(';
  t.back() = ')';
  return t;
}();
inline constexpr Layout kRefused = layout_text({kText.data(), kText.size()});

}  // namespace prefscan
