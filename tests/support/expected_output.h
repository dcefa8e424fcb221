// Bytes the program writes that many tests expect whole.
#pragma once

#include <string>

#include "block_builder.h"

namespace prefscan::testing {

// A block of a listed type (9), recorded in 2001 on day 185 at 12:34:56,
// and the line it adds to the listing.
inline std::string listed_block() { return BlockBuilder::type9({0, 1, 1, 8, 5, 1, 2, 3, 4, 5, 6}); }
inline const std::string kListedLine = "2001.07.04 (185) 12:34:56\r\n";

// What every run adds to the listing before its date lines.
inline const std::string kListingHeader = "  Date (Day of year) Time\r\n\r\n";

// `count` listed blocks, and the listing a run over them writes.
inline std::string listed_blocks(int count) {
  std::string input;
  input.reserve(static_cast<std::size_t>(count) * 4096);
  for (int i = 0; i < count; ++i) input += listed_block();
  return input;
}
inline std::string listing_of_listed_blocks(int count) {
  std::string listing = kListingHeader;
  for (int i = 0; i < count; ++i) listing += kListedLine;
  return listing;
}

// Block `i` (from 0) of run `run`: a listed block whose date line tells
// both, so that a listing shows which blocks got through.
inline std::string numbered_block(int run, int i) {
  const int day = 1 + i % 365;
  const int hour = i / 365;
  const int minute = i % 60;
  return BlockBuilder::type9({1, run, day / 100, day / 10 % 10, day % 10, hour / 10, hour % 10,
                              minute / 10, minute % 10, 0, run});
}
inline std::string numbered_blocks(int count, int run = 0) {
  std::string input;
  input.reserve(static_cast<std::size_t>(count) * 4096);
  for (int i = 0; i < count; ++i) input += numbered_block(run, i);
  return input;
}

// How many times `what` stands in `text`: the progress lines of a run's
// output, the date lines of a listing.
inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The end of standard output after a progress line or an echo: the owed
// line end, the stop message, and the line end the end of the run adds.
inline const std::string kStopAfterOpenLine = "\r\nStop - Program terminated.\r\n\r\n";

// A progress record as the console shows it when it follows another one;
// the first of a run is written without its leading blank.
inline std::string progress_record(int rec, const std::string& type3, const std::string& digits5,
                                   const std::string& digits6) {
  const std::string r = std::to_string(rec);
  return " Decoding preface:       rec #" + std::string(8 - r.size(), ' ') + r + " type" + type3 +
         "  " + digits5 + " " + digits6 + "\r";
}

}  // namespace prefscan::testing
