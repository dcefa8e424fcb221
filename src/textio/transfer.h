// The three transfers through layout texts: a formatted write to a unit or
// an internal text, a formatted read from an internal text, and the
// free-form read of one integer. Each completes or ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <string_view>

#include "textio/fields.h"
#include "textio/item.h"
#include "textio/layout.h"

namespace prefscan {

// Where the records of a formatted write to a unit go.
class RecordSink {
 public:
  // One complete record. `no_advance` is set only on the last record of a
  // write whose layout asked for it.
  // `where` is the write statement that a failure is reported at.
  virtual void put_record(std::string_view record, bool no_advance, std::source_location where) = 0;
  // The designation that a failure of this unit's records shows.
  virtual std::string_view designation() const = 0;
  // Where the next record, of `length` characters, may be built in place
  // to spare put_record() a copy of it, or nullptr. Nothing but building
  // it may come between this and the put_record() of those characters.
  // Making the room may write what the unit holds, and a failure of that
  // is reported at `where`, the statement whose record needs the room.
  virtual char* record_space(std::size_t /*length*/, std::source_location /*where*/) {
    return nullptr;
  }

 protected:
  ~RecordSink() = default;
};

// The longest record a formatted write to a unit can build.
inline constexpr int kMaxRecordLength = 1024;

void write_formatted(RecordSink& unit, const Layout& layout, std::span<const Item> items,
                     std::source_location where = std::source_location::current());

// Writes into a fixed-length text that serves as one record: the text is
// blank-filled after the last column written; a character past its end is
// 6600.
void write_internal(std::span<char> text, const Layout& layout, std::span<const Item> items,
                    std::source_location where = std::source_location::current());

// Reads integer items from a fixed-length text under a layout of decimal
// fields; columns past its end read as blanks. A character an integer field
// cannot take is 6101, a value outside the item's range 6100; a field of
// another kind cannot take an integer and is 6101 too.
void read_internal(std::string_view text, const Layout& layout, std::span<std::int32_t> items,
                   std::source_location where = std::source_location::current());

// Ends the run for a read that failed: 6101 for a character it cannot
// take, 6100 for a value out of range, 6501 for a text with no number.
[[noreturn]] void fail_to_read(InputFault fault, std::source_location where);

// Returns when the field was read (kNone); otherwise ends the run.
inline void end_run_on(InputFault fault, std::source_location where) {
  if (fault != InputFault::kNone) [[unlikely]]
    fail_to_read(fault, where);
}

// Reads one integer from a short text with no layout: blanks before it are
// skipped and a blank or a comma ends it. A character that cannot be part
// of a signed decimal integer is 6101, a value out of range 6100, and a
// text with no value in it 6501.
inline std::int32_t read_free_integer(
    std::string_view text, std::source_location where = std::source_location::current()) {
  std::int32_t value = 0;
  end_run_on(read_decimal(text, value, Blanks::kEndTheNumber), where);
  return value;
}

}  // namespace prefscan
