#include "driver/input_file.h"

#include <fcntl.h>

#include <cstring>

#include "driver/state.h"
#include "platform/errno_map.h"
#include "platform/io.h"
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

}  // namespace

void connect_input(std::string_view name, std::source_location where) {
  if (!input.name.assign(name)) fatal({ErrorNumber::kInvalidName, Statement::kOpen, name}, where);
  int error = 0;
  input.fd = open_file(input.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0, error);
  if (input.fd < 0) fatal({open_error_for(error), Statement::kOpen, input_name()}, where);
  input.may_wait = reads_may_wait(input.fd);
  input.chunk_begin = input.chunk_end = 0;
  input.ended = false;
}

std::string_view input_name() { return input.name.view(); }

std::int32_t read_block() {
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

}  // namespace prefscan
