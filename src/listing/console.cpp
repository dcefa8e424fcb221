#include "listing/console.h"

#include <unistd.h>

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
void check(int error, std::source_location where) {
  if (error == 0 || error == kGivenUp) return;
  if (write_fault_for(error) == WriteFault::kOther) return;
  fatal({write_error_for(error), Statement::kWrite, kConsoleUnit}, where);
}

// Writes the batch; the error of the write, or 0. The batch is empty after,
// whatever happened, so a failure is never written twice.
int write_batch() {
  const std::size_t n = console.held;
  console.held = 0;
  return n == 0 ? 0 : write_all(STDOUT_FILENO, {batch, n}).error;
}

// A record's bytes: the line end it owes the record before (or nothing)
// and its characters, which leave together.
void write_record_bytes(std::string_view line_end, std::string_view shown,
                        std::source_location where) {
  const std::size_t n = line_end.size() + shown.size();
  if (batching_on()) {
    if (console.held + n > kBatchSize) console_flush();
    if (console.held == 0) console.first_record = where;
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
        console.held + length > kBatchSize) {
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
      if (console.held == 0) console.first_record = where;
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

void console_flush() {
  const std::source_location first = console.first_record;
  check(write_batch(), first);
}

void console_flush_unchecked() { (void)write_batch(); }

void console_end_of_run() {
  console_flush();
  console_line_end_request();
}

void set_console_batching(bool on) { console.batching = on ? Batching::kOn : Batching::kOff; }

}  // namespace prefscan
