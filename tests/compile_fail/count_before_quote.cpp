// Refused: a_count_before_a_quoted_literal
// A quoted literal cannot be repeated by a count.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(3'x')");
