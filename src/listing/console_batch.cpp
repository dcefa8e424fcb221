/*
 * Holds console records in one fixed buffer, along with each record's start offset and source
 * location, and sends them later through write_held, which advances console.sent. After a failed
 * write, the record that owns byte console.sent is looked up. A refusal that ends the run is
 * reported at that record's statement; after any other failure, sending resumes at the next
 * record's start.
 */
#include "listing/console_batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "listing/state.h"
#include "platform/errno_map.h"
#include "platform/io.h"
#include "textio/errors.h"
#include "textio/fatal.h"

namespace prefscan {

char batch[kBatchSize];

namespace {

// The record that the batch's byte at `at` belongs to.
const BatchedRecord& record_holding(std::size_t at) {
  // Record starts rise with their position in the buffer, so a forward scan stops at the last
  // record beginning at or before the byte.
  std::size_t i = 0;
  while (i + 1 < console.records && console.record[i + 1].start <= at) ++i;
  return console.record[i];
}

void empty_batch() {
  console.held = 0;
  console.sent = 0;
  console.records = 0;
}

}  // namespace

bool decide_batching() {
  console.batching = is_terminal(STDOUT_FILENO) ? Batching::kOff : Batching::kOn;
  return console.batching == Batching::kOn;
}

void set_batching(bool on) { console.batching = on ? Batching::kOn : Batching::kOff; }

bool console_failure_ends_run(int error) {
  return error != 0 && error != kGivenUp && write_fault_for(error) != WriteFault::kOther;
}

void check_console_write(int error, std::source_location where) {
  if (console_failure_ends_run(error)) {
    fatal({write_error_for(error), Statement::kWrite, kConsoleUnit}, where);
  }
}

void write_batch(bool checked) {
  while (console.sent < console.held) {
    const int error = write_held(STDOUT_FILENO, {batch, console.held}, console.sent);
    // A wait given up ends the loop as success does, and empty_batch then drops the bytes still
    // held.
    if (error == 0 || error == kGivenUp) break;
    const BatchedRecord& failed = record_holding(console.sent);
    if (checked && console_failure_ends_run(error)) {
      const std::source_location where = failed.where;
      // The batch is emptied before the fatal call, so the unchecked flush on the way out does not
      // write these bytes again.
      empty_batch();
      check_console_write(error, where);
    }
    // A reader that has gone away takes no later record either.
    if (error == EPIPE) break;
    const BatchedRecord* next = &failed + 1;
    console.sent = next < console.record + console.records ? next->start : console.held;
  }
  empty_batch();
}

}  // namespace prefscan
