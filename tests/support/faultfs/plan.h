// What one mount of the fault file system does, as its command line asks:
// which reads fail, how long each read takes, what size the file claims,
// how many size queries are answered. The file system serves one file,
// `data`, whose bytes are those of a backing file.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace faultfs {

// Bytes [begin, end) of the file: a READ request that touches any of them
// fails with EIO once `good_reads` requests touching them have been
// answered (0: every one fails, as a bad sector does; 1: the range reads
// well once, then decays).
struct BadRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  int good_reads = 0;
};

struct Plan {
  std::string backing;
  std::string mountpoint;
  std::vector<BadRange> bad;
  // Every READ request waits this long before it is answered, as on a slow
  // network mount.
  std::chrono::milliseconds read_delay{0};
  // The size the file claims; the backing file's when unset. Reads past
  // the backing data come back short, as from a file another client cut.
  std::optional<std::uint64_t> size;
  // Size queries (GETATTR of the file) answered before they fail with EIO;
  // unset: all are answered.
  std::optional<long> good_size_queries;
  // The kernel's read-ahead for the mount, in bytes; unset: the kernel's
  // own choice.
  std::optional<unsigned> max_readahead;
  // Reads bypass the page cache. A file opened so cannot be mapped shared.
  bool direct_io = false;
  // Every request, one line each, appended here when set.
  std::string log;
  // The daemon ends itself this long after its start, mounted or not, so
  // that nothing can keep a mount alive for good; 0: no limit.
  std::chrono::seconds lifetime{0};
};

// The plan of `args` (the command line without the program's name), or
// nothing with `error` saying what is wrong.
std::optional<Plan> parse_plan(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace faultfs
