// The data the routines share: the current block, its number and what the
// preface decoding made of it. All of it is static and lives for the run.
//
// Written by the driver: BLKBUF, IBYTE, IOFF, IREC, MAXREC, EOFFLG, IOS.
// Written by PREFCH: ITYPE, IPREF. The date and listing step reads IREC,
// ITYPE and IPREF(1..11).
#pragma once

#include <cstdint>
#include <source_location>

#include "textio/checked.h"

namespace prefscan {

inline constexpr int kBlockSize = 4096;
inline constexpr int kPrefaceDigits = 89;
// The bound of the block loop that the driver sets when MAXREC is still 0.
inline constexpr std::int32_t kBlockLimit = 999999999;

// The current block exactly as read, where it lies in the input's read
// chunk: BLKBUF(1) to BLKBUF(4096), each index checked. The block is not
// copied out of the chunk, and it stays valid until the next block is read.
class BlockBytes {
 public:
  // Before the first block is read, the current block is all zeros.
  constexpr BlockBytes() : at_(kNoBlock) {}
  constexpr char operator()(std::int32_t i,
                            std::source_location where = std::source_location::current()) const {
    if (i < 1 || i > kBlockSize) check_failed(ErrorNumber::kIndexOutOfBounds, where);
    return at_[i - 1];
  }
  // Bytes first..first+count-1, the index of each checked once for the
  // whole run: a run that does not lie inside the block is 6096.
  const unsigned char* run(std::int32_t first, std::int32_t count,
                           std::source_location where = std::source_location::current()) const {
    if (first < 1 || count < 0 || count > kBlockSize || first > kBlockSize - count + 1) {
      check_failed(ErrorNumber::kIndexOutOfBounds, where);
    }
    return reinterpret_cast<const unsigned char*>(at_) + (first - 1);
  }
  // Makes the 4096 bytes at `block` the current block.
  void point_at(const char* block) { at_ = block; }
  const char* data() const { return at_; }

 private:
  static constexpr char kNoBlock[kBlockSize] = {};
  const char* at_;
};

// The current block as unsigned byte values 0..255: IBYTE(i) is the value
// of BLKBUF(i), each index checked.
class BlockValues {
 public:
  constexpr std::int16_t operator()(
      std::int32_t i, std::source_location where = std::source_location::current()) const {
    return static_cast<unsigned char>(BLKBUF_(i, where));
  }
  // IBYTE(first) to IBYTE(first+count-1) as unsigned values, the index of
  // each checked once for the whole run.
  const unsigned char* run(std::int32_t first, std::int32_t count,
                           std::source_location where = std::source_location::current()) const {
    return BLKBUF_.run(first, count, where);
  }
  const BlockBytes& BLKBUF_;
};

extern constinit BlockBytes BLKBUF;
extern constinit const BlockValues IBYTE;
// Base offset from which PREFCH counts its marker positions: 1 for every block.
extern std::int32_t IOFF;
// Sequence number of the current block, from 1.
extern std::int32_t IREC;
// Block type: the low four bits of byte 1, or 100 less after a failed test.
extern std::int32_t ITYPE;
// Preface digits; entries 1-2 year, 3-5 day of year, 6-11 hour, minute, second.
extern Table<std::int32_t, kPrefaceDigits> IPREF;
// Upper bound of the block loop; 0 until the loop starts.
extern std::int32_t MAXREC;
// Set when the input has ended.
extern bool EOFFLG;
// Status of the last block read: 0 complete, -1 end of file, > 0 read failure.
extern std::int32_t IOS;

}  // namespace prefscan
