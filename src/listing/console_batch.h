// Standard output's batch: a buffer that remembers whose bytes it carries.
//
// When standard output is not a terminal, nobody watches it line by line,
// and a system call per block would cost more than decoding the block: the
// console's records are held here and written together. The batch keeps
// where every record's bytes begin and the statement that wrote it, so a
// failure does what it would have done to the records' own writes: a
// refusal that ends the run is reported at the statement of the record
// whose bytes were refused, and after a failure that is ignored only the
// rest of that record is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>

// The batch's state is exposed here only so that the calls of every
// record are inlined; only the console's units include this header.
#include "listing/state.h"

namespace prefscan {

inline constexpr std::size_t kBatchSize = std::size_t{64} * 1024;
extern char batch[kBatchSize];

// Decides whether records are held in batches, from standard output.
bool decide_batching();

// Whether the console's records are held in batches: decided from standard
// output (batches unless it is a terminal) until set.
inline bool batching_on() {
  if (console.batching == Batching::kUndecided) [[unlikely]]
    return decide_batching();
  return console.batching == Batching::kOn;
}
void set_batching(bool on);

// Whether a failed write of console bytes ends the run: only a full device
// and a refused access do. A console that went away (a closed pipe, say)
// must not stop the listing being written, and a wait given up on the way
// out of the run is no failure of the stream.
bool console_failure_ends_run(int error);

// Ends the run (6422, 6421) when `error` is such a failure, reported at
// `where`; otherwise returns.
void check_console_write(int error, std::source_location where);

// Writes the batch as the records would have been written one by one. When
// `checked`, a record whose bytes are refused in a way that ends the run
// ends it, reported at that record's statement, and no later record is
// written; otherwise the rest of that record is lost and the batch goes on
// with the next record, as the next record's own write would have. The
// records stay held until they are written: a signal acted on inside the
// write ends the run through the end-of-run rule, which goes on from where
// this write stands. The batch is empty after, whatever happened, so no
// byte is written twice.
void write_batch(bool checked);

// Room at the end of the batch for a record of `n` bytes. What the batch
// holds is written first when it cannot take them (checked, as
// write_batch(true)).
inline char* batch_room(std::size_t n) {
  if (console.held + n > kBatchSize || console.records == kMaxRecordsBatched) [[unlikely]]
    write_batch(true);
  return batch + console.held;
}

// The `n` bytes just put at the batch's room are one record, written by the
// statement at `where`.
inline void batch_record(std::size_t n, std::source_location where) {
  if (n == 0) return;
  console.record[console.records++] = {static_cast<std::uint32_t>(console.held), where};
  console.held += n;
}

}  // namespace prefscan
