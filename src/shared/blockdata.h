// The data the routines share: the current block, its number and what the
// preface decoding made of it. All of it is static and lives for the run.
//
// Written by the driver: BLKBUF, IBYTE, IOFF, IREC, MAXREC, EOFFLG, IOS.
// Written by PREFCH: ITYPE, IPREF. The date and listing step reads IREC,
// ITYPE and IPREF(1..11).
#pragma once

#include <algorithm>
#include <cstdint>
#include <source_location>
#include <span>

#include "textio/checked.h"

namespace prefscan {

inline constexpr int kBlockSize = 4096;
inline constexpr int kPrefaceDigits = 89;
// The bound of the block loop that the driver sets when MAXREC is still 0.
inline constexpr std::int32_t kBlockLimit = 999999999;

// The current block exactly as read, where it lies in the input's read
// chunk or mapped window: BLKBUF(1) to BLKBUF(4096), each index checked.
// The block is not copied out, and it stays valid until the next block is
// read.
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
  // Makes the all-zero block the current one again, before the memory the
  // current block lies in goes away.
  void forget() { at_ = kNoBlock; }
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

// The preface digit table: entries 1..89, read and written like a Table.
// It keeps a bound at or below which entries may be non-zero, raised by
// every access that can write (a write through the table marks the
// entries it can reach), so that clearing it puts zeros only where
// something may have been written since it was last cleared; every entry
// reads as 0 after clear() all the same.
class PrefaceDigits {
 public:
  using Entries = Table<std::int32_t, kPrefaceDigits>;

  constexpr std::int32_t& operator()(std::int32_t i,
                                     std::source_location where = std::source_location::current()) {
    std::int32_t& entry = digits_(i, where);
    mark(i);
    return entry;
  }
  constexpr const std::int32_t& operator()(
      std::int32_t i, std::source_location where = std::source_location::current()) const {
    return digits_(i, where);
  }
  // Entries first..first+count-1, the index of each checked once: see
  // Table::run().
  constexpr std::int32_t* run(std::int32_t first, std::int32_t count,
                              std::source_location where = std::source_location::current()) {
    std::int32_t* entries = digits_.run(first, count, where);
    mark(first - 1 + count);
    return entries;
  }
  template <int First, int Count>
  constexpr std::span<std::int32_t, Count> slice() {
    mark(First + Count - 1);
    return digits_.template slice<First, Count>();
  }
  template <int First, int Count>
  constexpr std::span<const std::int32_t, Count> slice() const {
    return digits_.template slice<First, Count>();
  }
  static constexpr int size() { return kPrefaceDigits; }

  // Sets every entry to 0.
  void clear() {
    std::fill_n(digits_.entry, written_, 0);
    written_ = 0;
  }

 private:
  constexpr void mark(std::int32_t last) { written_ = std::max(written_, last); }
  Entries digits_{};
  // Entries above this one are 0.
  std::int32_t written_ = 0;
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
extern constinit PrefaceDigits IPREF;
// Upper bound of the block loop; 0 until the loop starts.
extern std::int32_t MAXREC;
// Set when the input has ended.
extern bool EOFFLG;
// Status of the last block read: 0 complete, -1 end of file, > 0 read failure.
extern std::int32_t IOS;

}  // namespace prefscan
