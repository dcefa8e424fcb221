// Refused: a_count_of_zero
// A count of zero repeats nothing.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(0x)");
