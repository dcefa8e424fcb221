/*
 * Answers --help or --version with their exit status, or else runs the block scan.
 */
#include <optional>

#include "driver/options.h"
#include "driver/program.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = prefscan::answer_option(argc, argv)) return *status;
  return prefscan::prefscan_main(argc, argv);
}
