#include "driver/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/state.h"
#include "platform/calls.h"
#include "platform/errno_map.h"
#include "platform/io.h"
#include "platform/mapping.h"
#include "shared/blockdata.h"
#include "textio/fatal.h"

namespace prefscan {

constinit InputState input;

namespace {

// 128 blocks (512 KiB) per read call: few system calls, and on the
// machines measured the kernel copies out of the page cache fastest in
// reads of 512 KiB to 1 MiB (bench/read_sizes).
constexpr std::size_t kChunkSize = std::size_t{128} * kBlockSize;
alignas(kBlockSize) char chunk[kChunkSize];

// 256 blocks (1 MiB) per mapped window: a mapping and an unmapping per
// 1 MiB cost far less than copying it out, and the window's pages count in
// the program's resident memory, which stays under 4 MiB.
constexpr std::size_t kWindowSize = std::size_t{256} * kBlockSize;
// How far ahead of the block handed out the first bytes of a later block
// are asked for: a mapped block is read straight from memory, not from
// where read() has just copied it, and the blocks lie a page apart, which
// the processor's own prefetching does not follow.
constexpr std::size_t kPrefetchDistance = std::size_t{16} * kBlockSize;

// The status a mapped window gives when the reads must take over.
constexpr std::int32_t kReadInstead = -2;

std::int32_t read_chunked_block() {
  if (input.chunk_end - input.chunk_begin < kBlockSize) {
    const std::size_t left = input.chunk_end - input.chunk_begin;
    // What is left of a block that came in part moves to the front, so
    // every block lies whole in the chunk.
    std::memmove(chunk, chunk + input.chunk_begin, left);
    input.chunk_begin = 0;
    input.chunk_end = left;
    while (input.chunk_end < kBlockSize && !input.ended) {
      const ReadResult r = read_some(input.fd, chunk + input.chunk_end,
                                     kChunkSize - input.chunk_end, input.may_wait);
      if (r.error != 0) return r.error;
      if (r.count == 0) input.ended = true;
      input.chunk_end += r.count;
    }
    if (input.chunk_end < kBlockSize) return -1;
  }
  BLKBUF.point_at(chunk + input.chunk_begin);
  input.chunk_begin += kBlockSize;
  return 0;
}

void forget_window() {
  unmap_window();
  input.window = nullptr;
  input.window_length = input.blocks_end = input.next = 0;
}

// Maps the window that starts with the block at `offset`, as far as the
// file holds whole blocks then: 0, -1 when it holds none (the end of the
// file, as a read would find it: a trailing partial block is never handed
// out), or kReadInstead.
std::int32_t map_window_at(off_t offset) {
  forget_window();
  struct stat st{};
  if (sys.fstat(input.fd, &st) != 0) return kReadInstead;
  if (st.st_size - offset < static_cast<off_t>(kBlockSize)) return -1;
  const auto whole = static_cast<std::size_t>((st.st_size - offset) / kBlockSize) * kBlockSize;
  const std::size_t blocks = whole < kWindowSize ? whole : kWindowSize;
  const std::size_t page = input.page;
  const auto lead = static_cast<std::size_t>(offset) & (page - 1);
  const off_t start = offset - static_cast<off_t>(lead);
  std::size_t length = (lead + blocks + page - 1) & ~(page - 1);
  // The page after the blocks too, when the file reaches into it, so that
  // confirm_block() can tell from it whether the file still goes on.
  if (st.st_size > start + static_cast<off_t>(length)) length += page;
  int error = 0;
  const char* window = map_window(input.fd, start, length, error);
  if (window == nullptr) return kReadInstead;
  input.window = window;
  input.window_offset = start;
  input.window_length = length;
  input.blocks_end = lead + blocks;
  input.next = lead;
  return 0;
}

// From the block at `offset` on, the file is read by read(). The error of
// a failed seek is a failed read.
std::int32_t read_from(off_t offset) {
  forget_window();
  input.mapped = false;
  input.chunk_begin = input.chunk_end = 0;
  input.ended = false;
  if (sys.lseek(input.fd, offset, SEEK_SET) != offset) return errno != 0 ? errno : EIO;
  return read_chunked_block();
}

std::int32_t first_block_of_next_window();

inline std::int32_t next_mapped_block() {
  if (input.next + kBlockSize > input.blocks_end) [[unlikely]] {
    return first_block_of_next_window();
  }
  const char* block = input.window + input.next;
  if (input.next + kPrefetchDistance < input.window_length) {
    __builtin_prefetch(block + kPrefetchDistance);
  }
  BLKBUF.point_at(block);
  input.next += kBlockSize;
  return 0;
}

// The first block of the next window; its mapping failing, the first block
// read() brings in from there.
[[gnu::noinline]] std::int32_t first_block_of_next_window() {
  const off_t offset = input.window_offset + static_cast<off_t>(input.next);
  const std::int32_t status = map_window_at(offset);
  if (status == kReadInstead) return read_from(offset);
  if (status != 0) return status;
  return next_mapped_block();
}

// Where confirm_block() cannot tell from the page after the block.
[[gnu::noinline]] std::int32_t confirm_by_size(bool block_failed, bool after_failed) {
  const off_t block_end = input.window_offset + static_cast<off_t>(input.next);
  // A failed read of the block, or no sign that the file still holds it
  // whole: its size decides, as a read now would. A block whose bytes were
  // all read is taken as whole when the size cannot be had.
  struct stat st{};
  const bool sized = sys.fstat(input.fd, &st) == 0;
  if (sized && st.st_size < block_end) return -1;
  if (block_failed) return EIO;
  // The block is whole; the pages after it are mapped afresh.
  if (after_failed) input.blocks_end = input.next;
  return 0;
}

}  // namespace

void connect_input(std::string_view name, std::source_location where) {
  if (!input.name.assign(name)) fatal({ErrorNumber::kInvalidName, Statement::kOpen, name}, where);
  int error = 0;
  input.fd = open_file(input.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0, error);
  if (input.fd < 0) fatal({open_error_for(error), Statement::kOpen, input_name()}, where);
  input.may_wait = reads_may_wait(input.fd);
  input.chunk_begin = input.chunk_end = 0;
  input.ended = false;
  // A regular file that has bytes is mapped. One whose size says nothing
  // (the files of /proc show 0) is read, as is everything else: a pipe, a
  // terminal, a device, a directory.
  forget_window();
  input.window_offset = 0;
  input.page = page_size();
  input.mapped = regular_file_size(input.fd) > 0 && (input.page & (input.page - 1)) == 0;
}

std::string_view input_name() { return input.name.view(); }

std::int32_t read_block() {
  if (input.mapped) return next_mapped_block();
  return read_chunked_block();
}

std::int32_t confirm_block() {
  if (!input.mapped) return 0;
  const bool block_failed = take_window_fault();
  // The first byte of the page after the block's last byte. When the file
  // is cut inside the block's page, the bytes past its new end read as
  // zeros there, but every page after it is taken away: a read of that
  // byte fails.
  const std::size_t after = (input.next + input.page - 1) & ~(input.page - 1);
  if (block_failed || after >= input.window_length) [[unlikely]] {
    return confirm_by_size(block_failed, false);
  }
  static_cast<void>(*static_cast<const volatile char*>(input.window + after));
  if (take_window_fault()) [[unlikely]]
    return confirm_by_size(false, true);
  return 0;
}

}  // namespace prefscan
