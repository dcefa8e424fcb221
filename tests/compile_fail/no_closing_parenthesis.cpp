// Refused: the_closing_parenthesis_is_missing
// The text ends before the closing parenthesis.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(i1");
