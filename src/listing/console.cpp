#include "listing/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "listing/state.h"
#include "platform/errno_map.h"
#include "platform/io.h"
#include "textio/fatal.h"

namespace prefscan {

constinit ConsoleState console;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Text characters of one free-form record after its leading blank.
constexpr std::size_t kFreeFormWidth = 79;

// Standard output that is not a terminal is written in batches: nobody
// watches it line by line, and a system call per block would cost more than
// decoding the block.
constexpr std::size_t kBatchSize = std::size_t{64} * 1024;
char batch[kBatchSize];

bool batching_on() {
  if (console.batching == Batching::kUndecided) {
    console.batching = is_terminal(STDOUT_FILENO) ? Batching::kOff : Batching::kOn;
  }
  return console.batching == Batching::kOn;
}

// Only a full device and a refused access end the run; a console that went
// away (a closed pipe, say) must not stop the listing being written, and a
// wait given up on the way out of the run is no failure of the stream.
bool ends_the_run(int error) {
  return error != 0 && error != kGivenUp && write_fault_for(error) != WriteFault::kOther;
}

void check(int error, std::source_location where) {
  if (ends_the_run(error)) fatal({write_error_for(error), Statement::kWrite, kConsoleUnit}, where);
}

// Whether the batch cannot take `n` more bytes as one more record.
bool batch_full_for(std::size_t n) {
  return console.held + n > kBatchSize || console.records == kMaxRecordsBatched;
}

// Notes that a record's bytes begin at the end of what the batch holds.
void note_record(std::source_location where) {
  console.record[console.records++] = {static_cast<std::uint32_t>(console.held), where};
}

// The record that the batch's byte at `at` belongs to.
const BatchedRecord& record_holding(std::size_t at, std::size_t records) {
  std::size_t i = 0;
  while (i + 1 < records && console.record[i + 1].start <= at) ++i;
  return console.record[i];
}

void empty_batch() {
  console.held = 0;
  console.sent = 0;
  console.records = 0;
}

// Writes the batch as the records would have been written one by one. A
// record whose bytes are refused ends the run when `checked` and the failure
// is one that ends it, reported at that record's statement, and no later
// record is written; otherwise the rest of that record is lost and the
// batch goes on with the next record, as the next record's own write would
// have. The records stay held until they are written: a signal acted on
// inside the write ends the run through console_end_of_run(), which goes on
// from where this write stands. The batch is empty after, whatever
// happened, so no byte is written twice.
void write_batch(bool checked) {
  while (console.sent < console.held) {
    const int error = write_held(STDOUT_FILENO, {batch, console.held}, console.sent);
    if (error == 0 || error == kGivenUp) break;
    const BatchedRecord& failed = record_holding(console.sent, console.records);
    if (checked && ends_the_run(error)) {
      const std::source_location where = failed.where;
      empty_batch();
      check(error, where);
    }
    // A reader that has gone away takes no later record either.
    if (error == EPIPE) break;
    const BatchedRecord* next = &failed + 1;
    console.sent = next < console.record + console.records ? next->start : console.held;
  }
  empty_batch();
}

// A record's bytes: the line end it owes the record before (or nothing)
// and its characters, which leave together.
void write_record_bytes(std::string_view line_end, std::string_view shown,
                        std::source_location where) {
  const std::size_t n = line_end.size() + shown.size();
  if (batching_on()) {
    if (n == 0) return;
    if (batch_full_for(n)) console_flush();
    note_record(where);
    std::memcpy(batch + console.held, line_end.data(), line_end.size());
    std::memcpy(batch + console.held + line_end.size(), shown.data(), shown.size());
    console.held += n;
    return;
  }
  static char out[kLineEnd.size() + kMaxRecordLength];
  std::memcpy(out, line_end.data(), line_end.size());
  std::memcpy(out + line_end.size(), shown.data(), shown.size());
  check(write_all(STDOUT_FILENO, {out, n}).error, where);
}

// Bytes outside the record rules: the held records go first, checked,
// then these, whose failure is ignored.
void write_unchecked(std::string_view bytes) {
  console_flush();
  (void)write_all(STDOUT_FILENO, bytes);
}

// A record written under a layout onto a line it continues (every progress
// line after the first) is shown whole and owes no line end before it: when
// it fits the batch, it is built straight in the batch. Any other record
// is copied in by the record rules.
// Kept out of line, so that the record built in place pays nothing for it.
[[gnu::noinline]] void copy_record(std::string_view record, bool no_advance,
                                   std::source_location where) {
  console_record(record, no_advance, where);
}

class ConsoleUnit final : public RecordSink {
 public:
  char* record_space(std::size_t length) override {
    if (console.line != LineState::kOpenContinuing || !batching_on() || length > kMaxRecordLength ||
        batch_full_for(length)) {
      return nullptr;
    }
    char* at = batch + console.held;
    console.in_place = at;
    return at;
  }
  void put_record(std::string_view record, bool no_advance, std::source_location where) override {
    const char* in_place = console.in_place;
    console.in_place = nullptr;
    if (in_place != nullptr && record.data() == in_place) [[likely]] {
      // Built where console_record() would have copied it.
      if (!record.empty()) note_record(where);
      console.held += record.size();
      console.line = no_advance ? LineState::kOpenContinuing : LineState::kOpen;
      return;
    }
    copy_record(record, no_advance, where);
  }
  std::string_view designation() const override { return kConsoleUnit; }
};

constinit ConsoleUnit unit6;

}  // namespace

LineState console_state() { return console.line; }

void console_record(std::string_view record, bool no_advance, std::source_location where) {
  const std::string_view line_end = console.line == LineState::kOpen ? kLineEnd : "";
  std::string_view shown = record;
  if (console.line != LineState::kOpenContinuing && !shown.empty()) shown.remove_prefix(1);
  if (shown.size() > kMaxRecordLength) shown = shown.substr(0, kMaxRecordLength);
  console.line = no_advance ? LineState::kOpenContinuing : LineState::kOpen;
  write_record_bytes(line_end, shown, where);
}

void console_free_form(std::string_view text, std::source_location where) {
  char record[1 + kFreeFormWidth];
  record[0] = ' ';
  while (true) {
    const std::size_t take = text.size() < kFreeFormWidth ? text.size() : kFreeFormWidth;
    std::memcpy(record + 1, text.data(), take);
    console_record({record, take + 1}, false, where);
    // A text that fills the line exactly is followed by a record of its
    // blank alone: only a shorter remainder is the last record.
    if (take < kFreeFormWidth) break;
    text.remove_prefix(take);
  }
}

void console_line_end_request() {
  if (console.line != LineState::kClosed) write_unchecked(kLineEnd);
}

void console_direct(std::string_view bytes) { write_unchecked(bytes); }

void console_before_read(bool shared) {
  if (shared && console.line == LineState::kOpen) write_unchecked(kLineEnd);
}

void console_after_read(bool shared) {
  if (shared) console.line = LineState::kClosed;
}

RecordSink& console_unit() { return unit6; }

void console_flush() { write_batch(true); }

void console_flush_unchecked() { write_batch(false); }

void console_end_of_run() {
  console_flush();
  console_line_end_request();
}

void set_console_batching(bool on) { console.batching = on ? Batching::kOn : Batching::kOff; }

}  // namespace prefscan
