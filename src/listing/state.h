// The run state of the listing folder's units: the console output line and
// its batch, and the listing connection. The units keep it here, in one
// visible place, so that the test support can put it back to its start-up
// value.
//
// Ownership: only the units of this folder include this header and write
// this state; outside src/ the test support includes it to put the state
// back. tools/lint.sh fails on any other include.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "listing/console.h"
#include "platform/file_name.h"

namespace prefscan {

enum class Batching : std::uint8_t { kUndecided, kOn, kOff };

// A batch holds at most this many records (a progress line takes about 62
// bytes, so a batch of them fills its bytes first).
inline constexpr std::size_t kMaxRecordsBatched = 2048;

// A record in the console batch: where its bytes begin, and the statement
// that wrote it, at which a failure of its bytes is reported.
struct BatchedRecord {
  std::uint32_t start;
  std::source_location where;
};

struct ConsoleState {
  LineState line = LineState::kClosed;
  Batching batching = Batching::kUndecided;
  std::size_t held = 0;  // bytes of records in the batch
  std::size_t sent = 0;  // of those, the bytes written or given up
  std::size_t records = 0;
  BatchedRecord record[kMaxRecordsBatched] = {};
  // Where a record is being built in the batch (ConsoleUnit::record_space),
  // or nullptr.
  const char* in_place = nullptr;
};
extern constinit ConsoleState console;

inline constexpr std::size_t kListingBufferSize = 1024;
// Every record ends with carriage return and line feed, so a full buffer
// holds at most this many record ends.
inline constexpr std::size_t kMaxRecordsHeld = kListingBufferSize / 2;

struct ListingState {
  int fd = -1;
  bool read_only = false;
  bool turn_taken = false;  // the run has waited for its turn on the file
  bool locked = false;      // and holds the listing's lock
  FileName name;
  char buffer[kListingBufferSize] = {};
  std::size_t held = 0;
  std::size_t sent = 0;  // of the held bytes, those that reached the file
  // Where each record held in the buffer ends, so that a write the file
  // takes only in part can be cut back to whole records.
  std::uint16_t record_end[kMaxRecordsHeld] = {};
  std::size_t records = 0;
  // The size of the file when the last write completed; -1 when the file
  // is not a regular one, or the run has not taken its turn yet.
  off_t size = -1;
  // Where a record is being built in the buffer (ListingUnit::record_space),
  // or nullptr.
  const char* in_place = nullptr;
};
extern constinit ListingState listing;

}  // namespace prefscan
