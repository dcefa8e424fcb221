#include "driver/input_file.h"

#include <fcntl.h>

#include <cstdint>
#include <cstring>

#include "driver/state.h"
#include "platform/errno_map.h"
#include "platform/io.h"
#include "platform/mapping.h"
#include "shared/blockdata.h"
#include "textio/fatal.h"

namespace prefscan {

constinit InputState input;

namespace {

// 128 blocks (512 KiB) per read call of a pipe: few system calls, and on
// the machines measured the kernel copies out fastest in reads of 512 KiB
// to 1 MiB (bench/read_sizes).
constexpr std::size_t kChunkSize = std::size_t{128} * kBlockSize;
alignas(kBlockSize) char chunk[kChunkSize];
// A read of a file (as against a pipe) is not interrupted by a handled
// signal: it waits for every request it makes of the disk or the network.
// On a slow one, a signal is acted on after at most one such request (the
// kernel reads ahead 128 KiB at a time) when a read asks for no more. The
// mapped path reads most regular files; this one reads the rest of a file
// after a fault, and files that cannot be mapped.
constexpr std::size_t kFileReadSize = std::size_t{32} * kBlockSize;

// 256 blocks (1 MiB) per mapped window: a mapping and an unmapping per
// 1 MiB cost far less than copying it out, and the window's pages count in
// the program's resident memory, which stays under 4 MiB.
constexpr std::size_t kWindowSize = std::size_t{256} * kBlockSize;
// How far ahead of the block handed out the first bytes of a later block
// are asked for: a mapped block is read straight from memory, not from
// where read() has just copied it, and the blocks lie a page apart, which
// the processor's own prefetching does not follow.
constexpr std::size_t kPrefetchDistance = std::size_t{16} * kBlockSize;
// A page comes in when it is first read, with the pages of its span of
// this many bytes that the page cache holds (the kernel's fault-around);
// a prefetch of a page that has not come in is dropped. The first page of
// each span ahead is therefore read a prefetch distance early, so that the
// prefetches of the blocks in its span find their pages in.
constexpr std::uintptr_t kFaultAroundSpan = std::uintptr_t{64} * 1024;

// After a read of a file that asked for `size` bytes from the block in hand
// on and failed with `error`. A device fails a request whole when it
// touches a bad sector, and such a failure says nothing of the blocks
// before that sector: they are read again, each by a read of its own. The
// blocks before the first that fails again are kept, and its failure comes
// when the run reaches it (0 is returned); a failure that no read of its
// own repeats stays the failure of the block in hand, as it was (`error`
// is returned), and nothing read again is kept.
int read_one_by_one(std::size_t size, int error) {
  const std::size_t end = input.chunk_end + size;
  std::size_t got = input.chunk_end;
  while (got < end) {
    const std::size_t block_end = (got / kBlockSize + 1) * kBlockSize;
    const std::size_t want = (block_end < end ? block_end : end) - got;
    const ReadResult r = read_some(input.fd, chunk + got, want, false);
    if (r.error != 0) {
      if (got < kBlockSize) return r.error;
      input.chunk_end = got;
      input.failed = r.error;
      return 0;
    }
    if (r.count < want) break;
    got += r.count;
  }
  return error;
}

// Reads until the chunk holds the block in hand whole, or the file ends:
// 0, or the errno of a failed read.
int fill_block_in_hand() {
  const std::size_t left = input.chunk_end - input.chunk_begin;
  // What is left of a block that came in part moves to the front, so
  // every block lies whole in the chunk.
  std::memmove(chunk, chunk + input.chunk_begin, left);
  input.chunk_begin = 0;
  input.chunk_end = left;
  while (input.chunk_end < kBlockSize && !input.ended) {
    if (input.failed != 0) return input.failed;
    std::size_t size = kChunkSize - input.chunk_end;
    if (!input.may_wait && size > kFileReadSize) size = kFileReadSize;
    const ReadResult r = read_some(input.fd, chunk + input.chunk_end, size, input.may_wait);
    if (r.error != 0) {
      // A pipe's failed read cannot be asked again.
      if (input.may_wait || r.error == kGivenUp) return r.error;
      if (const int error = read_one_by_one(size, r.error); error != 0) return error;
      continue;
    }
    if (r.count == 0) input.ended = true;
    input.chunk_end += r.count;
  }
  return 0;
}

std::int32_t read_chunked_block() {
  if (input.chunk_end - input.chunk_begin < kBlockSize) {
    if (const int error = fill_block_in_hand(); error != 0) return error;
    if (input.chunk_end < kBlockSize) return -1;
  }
  BLKBUF.point_at(chunk + input.chunk_begin);
  input.chunk_begin += kBlockSize;
  return 0;
}

void forget_window() {
  BLKBUF.forget();
  unmap_window();
  input.window = nullptr;
  input.window_length = input.blocks_end = input.next = 0;
}

// From the block at `offset` on, the file is read by read(), which knows
// the end of the file and a failed read as the file system tells them. The
// error of a failed seek is a failed read.
std::int32_t read_from(off_t offset) {
  forget_window();
  input.mapped = false;
  input.chunk_begin = input.chunk_end = 0;
  input.ended = false;
  input.failed = 0;
  if (const int error = seek_to(input.fd, offset); error != 0) return error;
  return read_chunked_block();
}

// Maps the window that starts with the block at `offset`, as far as the
// file's size says it holds whole blocks then, and the page after them
// when the file reaches into it. False when there is nothing to map there
// (the size says the file ends, or cannot be had) or the mapping fails:
// read() then takes over and tells the end of the file or a failed read.
bool map_window_at(off_t offset) {
  forget_window();
  const off_t size = regular_file_size(input.fd);
  if (size - offset < static_cast<off_t>(kBlockSize)) return false;
  const auto whole = static_cast<std::size_t>((size - offset) / kBlockSize) * kBlockSize;
  const std::size_t blocks = whole < kWindowSize ? whole : kWindowSize;
  const std::size_t page = input.page;
  const auto lead = static_cast<std::size_t>(offset) & (page - 1);
  const off_t start = offset - static_cast<off_t>(lead);
  std::size_t length = (lead + blocks + page - 1) & ~(page - 1);
  if (size > start + static_cast<off_t>(length)) length += page;
  int error = 0;
  const char* window = map_window(input.fd, start, length, error);
  if (window == nullptr) return false;
  input.window = window;
  input.window_offset = start;
  input.window_length = length;
  input.blocks_end = lead + blocks;
  input.next = lead;
  return true;
}

// Reads one byte where it lies, for what reading it does to the page.
void touch(const char* byte) { static_cast<void>(*static_cast<const volatile char*>(byte)); }

// Whether the block at input.next can be handed out where it lies: one
// byte of every page it lies on, and of the page after it, has been read
// without a fault. Nothing looks at a mapped block before this: a page that
// cannot be read (a bad sector, a failing network file system) or that the
// file no longer reaches would otherwise show as zeros. Each touch waits
// for at most the one request that brings its page in, and the signals
// that came meanwhile are acted on at the next block. The page after tells
// whether the file still goes on past the block: when the file has been
// cut inside the block, the block's own page reads as zeros past the new
// end, but every page after it fails.
bool mapped_block_readable() {
  const std::size_t page = input.page;
  const std::size_t after = (input.next + kBlockSize + page - 1) & ~(page - 1);
  // No page after the block in the window: the file's size said it ends
  // there, and only a read can tell whether it still holds the block.
  if (after >= input.window_length) [[unlikely]]
    return false;
  for (std::size_t at = input.next & ~(page - 1); at <= after; at += page) touch(input.window + at);
  return !window_faulted();
}

std::int32_t next_block_elsewhere();

inline std::int32_t next_mapped_block() {
  if (input.next + kBlockSize > input.blocks_end || !mapped_block_readable()) [[unlikely]] {
    return next_block_elsewhere();
  }
  const char* block = input.window + input.next;
  if (input.next + kPrefetchDistance < input.window_length) {
    const char* ahead = block + kPrefetchDistance;
    if ((reinterpret_cast<std::uintptr_t>(ahead) & (kFaultAroundSpan - 1)) == 0) {
      touch(ahead);
    } else {
      __builtin_prefetch(ahead);
    }
  }
  BLKBUF.point_at(block);
  input.next += kBlockSize;
  return 0;
}

// The next block when the window cannot hand it out: from the next
// window, or, when there is none or the block's pages could not all be
// read, from read() on, which then reads the rest of the file. Out of
// line, once a window, so that the block handed out where it lies is a
// few instructions.
[[gnu::noinline]] std::int32_t next_block_elsewhere() {
  const off_t offset = input.window_offset + static_cast<off_t>(input.next);
  if (input.next + kBlockSize <= input.blocks_end || !map_window_at(offset)) {
    return read_from(offset);
  }
  return next_mapped_block();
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
  input.failed = 0;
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

std::int32_t read_block_again() {
  return read_from(input.window_offset + static_cast<off_t>(input.next - kBlockSize));
}

}  // namespace prefscan
