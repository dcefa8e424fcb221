// Refused: h_needs_the_number_of_characters_before_it
// An H literal without its length.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(h)");
