#include "listing/console.h"

#include <unistd.h>

#include <cstring>

#include "listing/console_batch.h"
#include "listing/state.h"
#include "platform/io.h"
#include "textio/errors.h"

namespace prefscan {

constinit ConsoleState console;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Text characters of one free-form record after its leading blank.
constexpr std::size_t kFreeFormWidth = 79;

// The console record table for the line as it stands: what a record
// written now owes before its characters, and whether its first character,
// the line control, is dropped. The one place the table lives; the line's
// next state is advance_line()'s.
struct RecordStep {
  std::string_view line_end;
  bool drops_control;
  // The record goes out exactly as built.
  bool whole() const { return line_end.empty() && !drops_control; }
};

RecordStep record_step() {
  // No line end: none of kLineEnd's bytes, which still lie somewhere, as a
  // copy of them needs even when it copies none.
  constexpr std::string_view kNoLineEnd = kLineEnd.substr(kLineEnd.size());
  return {console.line == LineState::kOpen ? kLineEnd : kNoLineEnd,
          console.line != LineState::kOpenContinuing};
}

void advance_line(bool no_advance) {
  console.line = no_advance ? LineState::kOpenContinuing : LineState::kOpen;
}

// Bytes outside the record rules: the held records go first, checked,
// then these, whose failure is ignored.
void write_unchecked(std::string_view bytes) {
  console_flush();
  (void)write_all(STDOUT_FILENO, bytes);
}

// A record that goes out exactly as built (every progress line after the
// first), on batched output, is built straight in the batch; any other is
// copied in by console_record(). Out of line, so that the record built in
// place pays nothing for the other way.
[[gnu::noinline]] void copy_record(std::string_view record, bool no_advance,
                                   std::source_location where) {
  console_record(record, no_advance, where);
}

class ConsoleUnit final : public RecordSink {
 public:
  char* record_space(std::size_t length, std::source_location) override {
    if (!record_step().whole() || !batching_on()) return nullptr;
    char* at = batch_room(length);
    console.in_place = at;
    return at;
  }
  void put_record(std::string_view record, bool no_advance, std::source_location where) override {
    const char* in_place = console.in_place;
    console.in_place = nullptr;
    if (in_place != nullptr && record.data() == in_place) [[likely]] {
      batch_record(record.size(), where);
      advance_line(no_advance);
      return;
    }
    copy_record(record, no_advance, where);
  }
  std::string_view designation() const override { return kConsoleUnit; }
};

constinit ConsoleUnit unit6;

}  // namespace

LineState console_state() { return console.line; }

// The line end a record owes and its characters leave together, in one
// write: a failure of that write is the record's own, and is checked as
// the record's, although a line end written on its own would never be.
void console_record(std::string_view record, bool no_advance, std::source_location where) {
  const RecordStep step = record_step();
  advance_line(no_advance);
  std::string_view shown = record;
  if (step.drops_control && !shown.empty()) shown.remove_prefix(1);
  if (shown.size() > kMaxRecordLength) shown = shown.substr(0, kMaxRecordLength);
  const std::size_t n = step.line_end.size() + shown.size();
  static char unbatched[kLineEnd.size() + kMaxRecordLength];
  char* out = batching_on() ? batch_room(n) : unbatched;
  std::memcpy(out, step.line_end.data(), step.line_end.size());
  std::memcpy(out + step.line_end.size(), shown.data(), shown.size());
  if (out != unbatched) {
    batch_record(n, where);
    return;
  }
  check_console_write(write_all(STDOUT_FILENO, {out, n}).error, where);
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

void set_console_batching(bool on) { set_batching(on); }

}  // namespace prefscan
