// Listings that several runs write in one directory (their blocks, whose
// date lines tell which run and which block they come from, are
// numbered_block() of expected_output.h): the check that every line of a
// listing is whole, and the check that the runs took turns.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "expected_output.h"

namespace prefscan::testing {

// Empty when every line of `listing` is a header, an empty line or a date
// line and ends in CR LF; otherwise the first line that is not.
inline std::string first_malformed_line(const std::string& listing) {
  static const std::regex kDateLine(R"(\d{4}\.\d\d\.\d\d \([ \d]{2}\d\) \d\d:\d\d:\d\d)");
  static const std::string kHeader = kListingHeader.substr(0, kListingHeader.find("\r\n"));
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find("\r\n", start);
    if (end == std::string::npos) return listing.substr(start) + " (no line end)";
    const std::string line = listing.substr(start, end - start);
    if (line != kHeader && !line.empty() && !std::regex_match(line, kDateLine)) {
      return line;
    }
    start = end + 2;
  }
  return "";
}

// Whether `listing` is the listings in `alone`, each as its run writes it
// alone in a directory of its own, one after another in any order and each
// once: every run's header is followed by all of that run's lines and by no
// line of another run.
inline ::testing::AssertionResult holds_each_run_whole(const std::string& listing,
                                                       const std::vector<std::string>& alone) {
  if (!listing.starts_with(kListingHeader)) {
    return ::testing::AssertionFailure() << "the listing does not begin with a header";
  }
  std::vector<bool> matched(alone.size(), false);
  std::size_t part = 0;
  for (std::size_t at = 0; at != std::string::npos; ++part) {
    const std::size_t next = listing.find(kListingHeader, at + kListingHeader.size());
    const std::string lines = listing.substr(at, next - at);
    bool found = false;
    for (std::size_t k = 0; k < alone.size() && !found; ++k) {
      if (!matched[k] && alone[k] == lines) matched[k] = found = true;
    }
    if (!found) {
      return ::testing::AssertionFailure()
             << "the lines after header " << part + 1 << " (" << lines.size()
             << " bytes) are not the listing of a run alone";
    }
    at = next;
  }
  if (part != alone.size()) {
    return ::testing::AssertionFailure() << part << " runs for " << alone.size() << " listings";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace prefscan::testing
