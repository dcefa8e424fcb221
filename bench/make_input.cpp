// Writes a benchmark input of complete, valid blocks and prints how many
// blocks of each kind it wrote and how many of them the listing will get.
//
//   prefscan_make_input OUT SIZE_MIB [SEED]
//       SIZE_MIB mebibytes of blocks of every layout in a seeded random order.
//   prefscan_make_input --blocks N [--kind NAME] OUT [SEED]
//       N blocks (0 for an empty file), all of kind NAME (as --list-kinds
//       prints it), or of every kind in the seeded order when NAME is "mixed"
//       or absent. The mixed order and contents do not depend on how the size
//       was given: 16384 mixed blocks are the same bytes as 64 MiB.
//   prefscan_make_input --list-kinds
//       The kind names, one a line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "block_maker.h"

namespace pb = prefscan::bench;

namespace {

constexpr int kKinds = sizeof pb::kAllKinds / sizeof pb::kAllKinds[0];
constexpr unsigned long long kDefaultSeed = 0x5052454643ULL;

int usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s OUT SIZE_MIB [SEED]\n"
               "       %s --blocks N [--kind NAME|mixed] OUT [SEED]\n"
               "       %s --list-kinds\n",
               self, self, self);
  return 2;
}

// The index of the kind named `name` in kAllKinds, -1 for "mixed", or -2
// when there is no such kind.
int kind_index(std::string_view name) {
  if (name == "mixed") return -1;
  for (int k = 0; k < kKinds; ++k) {
    if (pb::kind_name(pb::kAllKinds[k]) == name) return k;
  }
  return -2;
}

}  // namespace

int main(int argc, char** argv) {
  long blocks = -1;
  int only = -1;  // every kind
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const std::string_view option = argv[i];
    if (option == "--list-kinds") {
      for (pb::Kind k : pb::kAllKinds) {
        const std::string_view name = pb::kind_name(k);
        std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
      }
      return 0;
    }
    if (i + 1 >= argc) return usage(argv[0]);
    if (option == "--blocks") {
      char* end = nullptr;
      blocks = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || blocks < 0) {
        std::fprintf(stderr, "--blocks takes a count of 0 or more\n");
        return 2;
      }
    } else if (option == "--kind") {
      only = kind_index(argv[++i]);
      if (only == -2) {
        std::fprintf(stderr, "no kind named %s (see --list-kinds)\n", argv[i]);
        return 2;
      }
    } else {
      return usage(argv[0]);
    }
  }
  const int positional = argc - i;
  const char* out_path = nullptr;
  const char* seed_text = nullptr;
  if (blocks < 0) {
    if (positional < 2 || positional > 3 || only != -1) return usage(argv[0]);
    out_path = argv[i];
    const long mib = std::strtol(argv[i + 1], nullptr, 10);
    if (mib <= 0) {
      std::fprintf(stderr, "SIZE_MIB must be positive\n");
      return 2;
    }
    blocks = mib * (1024L * 1024L / pb::kBlockBytes);
    if (positional == 3) seed_text = argv[i + 2];
  } else {
    if (positional < 1 || positional > 2) return usage(argv[0]);
    out_path = argv[i];
    if (positional == 2) seed_text = argv[i + 1];
  }
  const unsigned long long seed =
      seed_text != nullptr ? std::strtoull(seed_text, nullptr, 0) : kDefaultSeed;

  std::FILE* out = std::fopen(out_path, "wb");
  if (out == nullptr) {
    std::perror(out_path);
    return 1;
  }
  long per_kind[kKinds] = {};
  long listed = 0;

  pb::Random order(seed);
  pb::Random content(seed ^ 0xB10C5ULL);
  pb::Block block;
  for (long n = 0; n < blocks; ++n) {
    const int k = only >= 0 ? only : order.below(kKinds);
    pb::make_block(pb::kAllKinds[k], content, block);
    ++per_kind[k];
    if (pb::is_listed(pb::kAllKinds[k])) ++listed;
    if (std::fwrite(block.data(), 1, block.size(), out) != block.size()) {
      std::perror(out_path);
      return 1;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(out_path);
    return 1;
  }
  std::printf("blocks %ld\nlisted %ld\n", blocks, listed);
  for (int k = 0; k < kKinds; ++k) {
    const std::string_view name = pb::kind_name(pb::kAllKinds[k]);
    std::printf("kind %.*s %ld\n", static_cast<int>(name.size()), name.data(), per_kind[k]);
  }
  return 0;
}
