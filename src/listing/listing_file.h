// Unit 20: the listing file, a text of records each followed by carriage
// return and line feed, appended to through a buffer of 1024 bytes.
//
// Every write to the file carries whole records: the buffer is written when
// the next record would not fit in it, and at the close. From its first
// write to the file to its close a run holds an exclusive lock on it, so
// runs that share a listing take turns, each run's header followed by its
// own lines only.
#pragma once

#include <source_location>
#include <string_view>

#include "textio/transfer.h"

namespace prefscan {

// Connects unit 20 to `name` for appending, creating the file when absent.
// The lock is waited for at the first write to the file; where the file
// system cannot lock, the run goes on without. Read and write access is asked for first, then
// read-only, then write-only, so that a listing that may only be read is
// still connected and fails at its first write (6421). When none of them
// succeeds the run ends with 6414, whatever the cause.
void connect_listing(std::string_view name,
                     std::source_location where = std::source_location::current());

// Unit 20 for formatted writes.
RecordSink& listing_unit();

// Writes the held records and closes the file. A failed write or close ends
// the run: 6422 when there is no space, 6421 otherwise. A write the file
// took only in part is cut back to its whole records, so the file never
// ends inside a line.
void close_listing(std::source_location where = std::source_location::current());

}  // namespace prefscan
