// Refused: more_digits_than_the_field_is_wide
// Three digits cannot fit a field two columns wide.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(i2.3)");
