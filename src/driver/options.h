// The two options of the command line, answered before the program touches
// any file: "--help" and "--version", each only as the whole first argument.
#pragma once

#include <optional>

namespace prefscan {

// When argument 1 is exactly "--help" or "--version", writes the usage text,
// or the program's name and version, to standard output and returns the exit
// status: 0, or 1 when standard output refuses the text (with a line on
// standard error saying so). Reads no input and opens no file. For any other
// command line returns nothing: every other argument, "-h", "--" or
// "--help" in second place among them, is a file name as before, and a file
// really named "--help" is given as "./--help".
std::optional<int> answer_option(int argc, char** argv);

}  // namespace prefscan
