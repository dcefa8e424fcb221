// Micro-benchmarks of the per-block work, for every layout kind: PREFCH, the
// date and listing step, the progress line, and all of a block's work after
// its read (loading its bytes into the program's state, PREFCH, the date
// step and the progress line). Every figure is the time of one block (one
// iteration); a "mixed" whole-block figure runs over blocks of every kind.
//
// Standard output is pointed at /dev/null, in batches as the program writes
// it when standard output is not a terminal, and the listing is connected
// to /dev/null (its 1024-byte buffer is filled and written out).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "block_maker.h"
#include "driver/progress.h"
#include "listing/console.h"
#include "listing/dates.h"
#include "listing/listing_file.h"
#include "preface/prefch.h"
#include "run_state.h"
#include "shared/blockdata.h"

namespace pb = prefscan::bench;
using namespace prefscan;

namespace {

// The one place that knows how a block's bytes reach the program's state:
// what the block loop does between the read and PREFCH (the read points
// BLKBUF, and with it IBYTE, at the block where it lies; the loop sets IOFF).
// Adapt this function, and only it, when that state changes. The block must
// outlive its use.
void load_block(const pb::Block& b) {
  BLKBUF.point_at(reinterpret_cast<const char*>(b.data()));
  IOFF = 1;
}

constexpr int kKinds = sizeof pb::kAllKinds / sizeof pb::kAllKinds[0];

// Points standard output at /dev/null for as long as it lives.
class StdoutToNull {
 public:
  StdoutToNull() {
    std::cout.flush();
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~StdoutToNull() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  StdoutToNull(const StdoutToNull&) = delete;
  StdoutToNull& operator=(const StdoutToNull&) = delete;

 private:
  int saved_;
};

// The program's outputs as a run with both on /dev/null has them: the
// listing connected, the console writing in batches. Held console bytes are
// dropped at the end rather than written to the real standard output.
class Outputs {
 public:
  Outputs() {
    testing::reset_run_state();
    connect_listing("/dev/null");
    set_console_batching(true);
  }
  ~Outputs() { testing::reset_run_state(); }
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

 private:
  StdoutToNull quiet_;
};

// A block of `kind`, loaded and decoded, with a block number of six digits:
// the state the date step and the progress line see for such a block.
void decode_one(pb::Kind kind) {
  pb::Random r(0x5EED);
  pb::Block b;
  pb::make_block(kind, r, b);
  load_block(b);
  PREFCH();
  IREC = 123456;
}

void BM_PREFCH(benchmark::State& state, pb::Kind kind) {
  pb::Random r(0x5EED);
  pb::Block b;
  pb::make_block(kind, r, b);
  load_block(b);
  for (auto _ : state) {
    PREFCH();
    benchmark::ClobberMemory();
  }
}

void BM_DateStep(benchmark::State& state, pb::Kind kind) {
  Outputs outputs;
  decode_one(kind);
  for (auto _ : state) {
    date_and_listing_step();
    benchmark::DoNotOptimize(IDAY);
  }
}

void BM_ProgressLine(benchmark::State& state, pb::Kind kind) {
  Outputs outputs;
  decode_one(kind);
  for (auto _ : state) write_progress_line();
}

// Different blocks of one kind, or of every kind in a seeded order; 256
// blocks (1 MiB), so that the bytes are not all in the first-level cache.
std::vector<pb::Block> make_pool(const pb::Kind* only) {
  constexpr int kPool = 256;
  std::vector<pb::Block> pool(kPool);
  pb::Random order(1), content(2);
  for (auto& b : pool)
    pb::make_block(only ? *only : pb::kAllKinds[order.below(kKinds)], content, b);
  return pool;
}

// Everything the block loop does for a block once its bytes are read.
void whole_block(benchmark::State& state, const std::vector<pb::Block>& pool) {
  Outputs outputs;
  std::size_t n = 0;
  std::int32_t record = 0;
  for (auto _ : state) {
    IREC = ++record;
    load_block(pool[n]);
    PREFCH();
    date_and_listing_step();
    write_progress_line();
    n = n + 1 == pool.size() ? 0 : n + 1;
  }
}

void BM_WholeBlock(benchmark::State& state, pb::Kind kind) { whole_block(state, make_pool(&kind)); }

void BM_WholeBlockMixed(benchmark::State& state) { whole_block(state, make_pool(nullptr)); }

void register_all() {
  const auto add = [](const char* step, pb::Kind k, void (*fn)(benchmark::State&, pb::Kind)) {
    benchmark::RegisterBenchmark((std::string(step) + "/" + std::string(pb::kind_name(k))).c_str(),
                                 fn, k);
  };
  for (pb::Kind k : pb::kAllKinds) add("PREFCH", k, BM_PREFCH);
  for (pb::Kind k : pb::kAllKinds) add("DateStep", k, BM_DateStep);
  for (pb::Kind k : pb::kAllKinds) add("ProgressLine", k, BM_ProgressLine);
  for (pb::Kind k : pb::kAllKinds) add("WholeBlock", k, BM_WholeBlock);
  benchmark::RegisterBenchmark("WholeBlock/mixed", BM_WholeBlockMixed);
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
