// Unit 1: the input file, mapped a window at a time or read as raw bytes in
// large chunks, and handed out one 4096-byte block at a time.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace prefscan {

// Connects unit 1 to an existing file, read-only. A file that is missing,
// may not be read or has a name the platform refuses ends the run (6416,
// 6414, 6412) with the name as the designation.
void connect_input(std::string_view name,
                   std::source_location where = std::source_location::current());

// The name unit 1 was connected under.
std::string_view input_name();

// Reads the next block and returns the status of the read: 0 when the
// whole block arrived, and BLKBUF then holds it; -1 when the file ended
// before or inside it; or the errno of a failed read. A trailing partial
// block is never handed out.
//
// A regular file is not copied out but mapped, and BLKBUF is the block
// where it lies in the mapping. Whether its bytes could all be read (the
// file may have been cut shorter, a page may have failed to come in) is
// known only once they have been read: confirm_block() says it then.
std::int32_t read_block();

// After the block's bytes have been read (by PREFCH, their only reader)
// and before anything of the block is written: 0 when the block was read
// whole; -1 when the file no longer holds it (the end of the file, as a
// read now would find it); or the errno of a failed read. Always 0 for a
// block that read_block() copied out.
std::int32_t confirm_block();

}  // namespace prefscan
