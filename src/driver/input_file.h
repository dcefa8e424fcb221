// Unit 1: the input file, mapped a window at a time or read as raw bytes in
// large chunks, and handed out one 4096-byte block at a time.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "platform/mapping.h"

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
// where it lies in the mapping. A mapped block is handed out only once
// every page of it has been read and the file is known to go on past it;
// where that cannot be known from the mapping, read() takes over from that
// block, so the end of the file and a failed read are what read() says.
std::int32_t read_block();

// Whether every byte read of the block handed out last was the file's:
// false when a page of a mapped block was taken away after it was found
// whole and could not be brought in again when it was read (the page cache
// dropped it, and the device then failed it), so that it read as zeros.
// Zeros only ever turn digits into 0 and types into 0, so what they
// decoded to raised no failure of its own. Inline: it is asked after every
// block.
inline bool block_read_whole() { return !window_faulted(); }

// Reads the block handed out last again, by read(), which reads the rest of
// the file from there: the status as read_block() gives it.
std::int32_t read_block_again();

}  // namespace prefscan
