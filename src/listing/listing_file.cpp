#include "listing/listing_file.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>

#include "listing/state.h"
#include "platform/errno_map.h"
#include "platform/io.h"
#include "textio/fatal.h"

namespace prefscan {

constinit ListingState listing;

namespace {

constexpr std::string_view kRecordEnd = "\r\n";
constexpr mode_t kCreateMode = 0666;

std::string_view designation() { return listing.name.view(); }

// Closes the connection without writing what it holds.
void drop_connection() {
  listing.held = 0;
  listing.sent = 0;
  listing.records = 0;
  if (listing.fd >= 0) (void)close_file(listing.fd);
  listing.fd = -1;
}

// A listing that refused a write takes no more records: the end of the run
// must not try the same write again.
[[noreturn]] void fail(int error, std::source_location where) {
  drop_connection();
  fatal({write_error_for(error), Statement::kWrite, designation()}, where);
}

// After a write that the file took only in part: the file is cut back to
// the last whole record that reached it. Under the lock nobody else writes
// to it; without the lock (a file system that cannot lock) it is cut only
// when its size shows that nobody has written to it since, as the bytes of
// another run are not ours to cut.
void cut_back_to_whole_records(std::size_t written) {
  if (listing.size < 0 || written == 0) return;
  std::size_t whole = 0;
  for (std::size_t i = 0; i < listing.records && listing.record_end[i] <= written; ++i) {
    whole = listing.record_end[i];
  }
  if (whole == written) return;
  const off_t expected = listing.size + static_cast<off_t>(written);
  if (listing.locked || regular_file_size(listing.fd) == expected) {
    (void)truncate_file(listing.fd, listing.size + static_cast<off_t>(whole));
  }
}

// The run takes its turn on the listing when it first writes to the file,
// and keeps it to the close: runs that share a listing still take turns,
// each header followed by its own run's lines only, but a run that waits
// for someone's answer at its prompt keeps no other run waiting. The size
// is taken once the turn is held: the end of the last run's lines. False
// when the lock is another's and waits are given up (the run is ending by
// a signal): the held records cannot be written without waiting.
bool take_turn() {
  if (listing.turn_taken) return true;
  const int locked = lock_exclusive(listing.fd);
  if (locked == kGivenUp) return false;
  listing.turn_taken = true;
  listing.locked = locked == 0;
  listing.size = regular_file_size(listing.fd);
  return true;
}

// Writes the held records. They stay held until they have reached the
// file: a signal acted on while the turn is awaited or inside the write
// ends the run through close_listing(), which writes them from where this
// write stands.
void write_held_lines(std::source_location where) {
  if (listing.held == 0) return;
  if (!take_turn()) {
    drop_connection();
    return;
  }
  const int error = write_held(listing.fd, {listing.buffer, listing.held}, listing.sent);
  if (error != 0) cut_back_to_whole_records(listing.sent);
  const std::size_t n = listing.held;
  listing.held = 0;
  listing.sent = 0;
  listing.records = 0;
  if (error == 0) {
    if (listing.size >= 0) listing.size += static_cast<off_t>(n);
    return;
  }
  // A wait given up on the way out of a run that a signal ends: what could
  // not be written without waiting is dropped, and no report is made.
  if (error == kGivenUp) {
    drop_connection();
    return;
  }
  fail(error, where);
}

// Room in the buffer for a record of `length` characters and its line end,
// the held records written first when it cannot take them: where the
// record goes, or nullptr when the connection takes no more records (a run
// that a signal is ending dropped it). A listing that may only be read
// refuses the record at once, as its write would.
char* room_for(std::size_t length, std::source_location where) {
  if (listing.fd < 0) return nullptr;
  if (listing.read_only) fail(EBADF, where);
  const std::size_t n = length + kRecordEnd.size();
  // A design fault, not a run-time one: the listing's records are a few
  // dozen characters.
  if (n > kListingBufferSize) std::abort();
  if (listing.held + n > kListingBufferSize) write_held_lines(where);
  return listing.fd >= 0 ? listing.buffer + listing.held : nullptr;
}

// Takes the record of `length` characters at the buffer's end into the
// held records, with its line end.
void hold_record(std::size_t length) {
  listing.held += length;
  std::memcpy(listing.buffer + listing.held, kRecordEnd.data(), kRecordEnd.size());
  listing.held += kRecordEnd.size();
  listing.record_end[listing.records++] = static_cast<std::uint16_t>(listing.held);
}

// A record is built straight in the buffer when it can be, and copied in
// otherwise; either way room_for() has made its room.
class ListingUnit final : public RecordSink {
 public:
  char* record_space(std::size_t length, std::source_location where) override {
    char* at = room_for(length, where);
    listing.in_place = at;
    return at;
  }
  void put_record(std::string_view record, bool, std::source_location where) override {
    const char* in_place = listing.in_place;
    listing.in_place = nullptr;
    if (in_place == nullptr || record.data() != in_place) {
      char* at = room_for(record.size(), where);
      if (at == nullptr) return;
      std::memcpy(at, record.data(), record.size());
    }
    hold_record(record.size());
  }
  std::string_view designation() const override { return prefscan::designation(); }
};

constinit ListingUnit unit20;

}  // namespace

void connect_listing(std::string_view name, std::source_location where) {
  (void)listing.name.assign(name);
  const char* path = listing.name.c_str();
  int error = 0;
  listing.read_only = false;
  listing.fd =
      open_file(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, kCreateMode, error);
  if (listing.fd < 0) {
    listing.fd = open_file(path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0, error);
    listing.read_only = listing.fd >= 0;
  }
  if (listing.fd < 0) {
    listing.fd =
        open_file(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, kCreateMode, error);
  }
  if (listing.fd < 0) {
    fatal({ErrorNumber::kAccessDenied, Statement::kOpen, designation()}, where);
  }
  listing.turn_taken = false;
  listing.locked = false;
  listing.size = -1;
  listing.held = 0;
  listing.sent = 0;
  listing.records = 0;
}

RecordSink& listing_unit() { return unit20; }

void close_listing(std::source_location where) {
  if (listing.fd < 0) return;
  write_held_lines(where);
  if (listing.fd < 0) return;
  const int fd = listing.fd;
  listing.fd = -1;
  // A close can still report a write the file system had accepted lazily.
  if (const int error = close_file(fd); error != 0) fail(error, where);
}

}  // namespace prefscan
