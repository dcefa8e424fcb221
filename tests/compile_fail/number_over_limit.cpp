// Refused: a_number_larger_than_the_limit
// A count one past the largest number a layout may hold.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(1025x)");
