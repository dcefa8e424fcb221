/*
 * Answers the two informational options by writing fixed text to standard output and turning the
 * write's outcome into an exit status. Only argv[1] is looked at. A match yields a status that
 * main returns at once; anything else yields nothing, and the normal run goes on. Both texts are
 * compile-time constants, and the version text is pasted together from two macros the build
 * supplies.
 */
#include "driver/options.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/io.h"

#if !defined(PREFSCAN_VERSION) || !defined(PREFSCAN_COPYRIGHT)
#error "the build sets PREFSCAN_VERSION and PREFSCAN_COPYRIGHT from project() and LICENSE"
#endif

namespace prefscan {
namespace {

// Plain line feeds: this text is for a person or a pager, not one of the
// program's records, which end with carriage return and line feed.
constexpr std::string_view kUsage =
    "Usage: prefscan [FILE]\n"
    "       prefscan --help | --version\n"
    "\n"
    "Decodes the preface of every 4096-byte block of FILE and lists the recording\n"
    "dates of its blocks of types 3, 7, 9 and 11.\n"
    "\n"
    "FILE is the input file, read from the first block to the last complete one.\n"
    "Without it, or when it is blank, the name is asked for on the console.\n"
    "Arguments after the first are ignored. Only --help and --version, as the\n"
    "whole first argument, are options; a file named like one is given with its\n"
    "directory, as in ./--help.\n"
    "\n"
    "Standard output: the file name, one progress line per block, the stop message.\n"
    "preflist.g in the working directory: created when absent, and the run's\n"
    "listing of dates appended to it.\n"
    "Standard error: the report of a fatal error.\n"
    "\n"
    "Exit status: 0 after the stop, 1 after a fatal error, 128+n when signal n\n"
    "ended the run.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's name and version and exit\n"
    "\n"
    "See prefscan(1).\n";

// Adjacent string literals join at compile time, so both macros must expand to string literals.
constexpr std::string_view kVersion =
    "prefscan " PREFSCAN_VERSION "\n" PREFSCAN_COPYRIGHT
    "\n"
    "License: MIT. Free to use, copy, modify and distribute with this notice; no warranty.\n";

int write_text(std::string_view text) {
  // The error field of write_all's result is 0 when every byte went out, and otherwise an errno
  // value that strerror can name.
  const int error = write_all(STDOUT_FILENO, text).error;
  if (error == 0) return 0;
  const std::string line =
      std::string("prefscan: cannot write to standard output: ") + std::strerror(error) + "\n";
  (void)write_all(STDERR_FILENO, line);
  return 1;
}

}  // namespace

std::optional<int> answer_option(int argc, char** argv) {
  // With no arguments, argv[1] is the null pointer that ends argv, so it is never read.
  if (argc < 2) return std::nullopt;
  // The whole argument is compared, so "--help=x" or "--helpme" matches neither option and stays a
  // file name.
  const std::string_view first = argv[1];
  if (first == "--help") return write_text(kUsage);
  if (first == "--version") return write_text(kVersion);
  return std::nullopt;
}

}  // namespace prefscan
