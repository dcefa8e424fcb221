// Refused: groups_nested_deeper_than_the_limit
// One group more inside the outer parentheses than the nesting limit.
#include <array>

#include "textio/layout.h"

namespace prefscan {

constexpr int kDepth = kMaxGroupDepth + 1;
constexpr std::array<char, 2 * kDepth + 3> kText = [] {
  std::array<char, 2 * kDepth + 3> t{};
  t.fill('(');
  t[kDepth + 1] = 'x';
  for (std::size_t i = kDepth + 2; i < t.size(); ++i) t[i] = ')';
  return t;
}();
inline constexpr Layout kRefused = layout_text({kText.data(), kText.size()});

}  // namespace prefscan
