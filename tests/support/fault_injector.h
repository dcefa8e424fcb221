// Fails chosen system calls of a run: the k-th call of a kind on one of the
// program's streams, once or from then on, with a chosen errno, or lets the
// k-th write take only some of its bytes. Every call is counted, and the first bytes of every write
// are kept, in memory that a forked child shares with the test, so a test can learn from a good run
// how many calls there are and then fail each of them in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prefscan::testing {

enum class Call : std::uint8_t {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kLock,
  kPoll,
  kFstat,
  kTruncate,
  kSigaction,
  kSigprocmask,
  kCount
};
// The signal calls concern no descriptor: they are the process's.
enum class Stream : std::uint8_t {
  kInput,
  kListing,
  kStdin,
  kStdout,
  kStderr,
  kOther,
  kProcess,
  kCount
};

const char* name_of(Call call);
const char* name_of(Stream stream);

struct Fault {
  Call call;
  Stream stream;
  int k;              // the k-th such call fails, counted from 1
  int error;          // with this errno; 0 for a short write
  bool from_then_on;  // and so does every later one
  // With error 0, for a write: the call writes only this many of its bytes
  // (at least 1) and succeeds.
  std::size_t take = 0;
};

class FaultInjector {
 public:
  // Puts counting, failing entries into the system-call table. Opens of
  // `input_name` are the input's, opens of preflist.g the listing's.
  explicit FaultInjector(std::string input_name);
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  void add(const Fault& fault);
  // Calls of a kind on a stream so far, in this process or a forked child.
  int calls(Call call, Stream stream) const;
  // The first bytes (at most 64) of the k-th write on `stream`, and the
  // number of bytes it was asked to write.
  std::string written(Stream stream, int k) const;
  std::size_t write_size(Stream stream, int k) const;
  // Forgets counts, faults and writes.
  void clear();

  struct Shared;

 private:
  Shared* shared_;
  std::string input_name_;
};

}  // namespace prefscan::testing
