// Refused: a_dot_needs_a_digit_count
// A '.' after the width must be followed by the digit count.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(i3.)");
