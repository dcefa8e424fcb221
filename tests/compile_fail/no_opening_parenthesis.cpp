// Refused: a_layout_text_begins_with_an_opening_parenthesis
// A layout text must begin with its opening parenthesis.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("i1)");
