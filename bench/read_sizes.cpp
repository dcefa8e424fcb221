// The reading side on its own: how fast a page-cached file comes in through a
// bare read() loop at each buffer size, against `cat FILE > /dev/null`, and
// what touching the bytes after the read adds at 1 MiB.
//
//   prefscan_read_sizes [--rounds N] FILE
//
// Each round runs every case once, in the same order, so slow spells of a
// shared machine fall on all cases alike; the figure of a case is its median
// over the rounds, in milliseconds per GiB, with its ratio to cat's median.
// The cases at 1 MiB that touch the bytes are:
//   sum    adds up each buffer as 64-bit words: every byte read once more,
//          from the cache, at the least cost a pass over the bytes can have
//   copy   copies each 4096-byte block into a block buffer, as a reader that
//          hands out blocks by copying does
//   widen  widens each block into 16-bit values, as a reader that keeps the
//          bytes as unsigned integers does
// The buffer is page-aligned and reused; the file is read from the start
// with a fresh descriptor in every case and round.
//
// The "map" cases read no bytes into a buffer: they map the file a window at
// a time (fstat for the size before each window, mmap read-only, munmap
// after it) and read the first 64 bytes of every block where they lie, as a
// reader that uses blocks in place in a mapping does. The pages are brought
// in with MAP_POPULATE, with madvise(MADV_POPULATE_READ), or by the faults
// of the reads themselves after madvise(MADV_SEQUENTIAL).

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kBlock = 4096;

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

enum class Touch { kNone, kSum, kCopy, kWiden, kMapPopulate, kMapAdvisePopulate, kMapSequential };

struct Case {
  std::string name;
  std::size_t buffer;  // 0: cat
  Touch touch;
  std::vector<double> seconds;
};

unsigned char* buffer_of(std::size_t size) {
  static std::vector<std::pair<std::size_t, unsigned char*>> made;
  for (auto& [s, p] : made) {
    if (s == size) return p;
  }
  void* p = nullptr;
  if (posix_memalign(&p, 4096, size) != 0) {
    std::perror("posix_memalign");
    std::exit(1);
  }
  std::memset(p, 0, size);  // fault the pages in before any timing
  made.emplace_back(size, static_cast<unsigned char*>(p));
  return static_cast<unsigned char*>(p);
}

alignas(64) unsigned char block_copy[kBlock];
alignas(64) std::int16_t block_wide[kBlock];
volatile std::uint64_t sink;

// Makes the compiler treat the memory at `p` as read, so that a copy into it
// is not dropped.
inline void keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// The file opened for reading; the program ends when it cannot be.
int open_or_exit(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path);
    std::exit(1);
  }
  return fd;
}

// Reads the whole file; returns the bytes read.
std::uint64_t read_all(const char* path, std::size_t size, Touch touch) {
  unsigned char* buf = buffer_of(size);
  const int fd = open_or_exit(path);
  std::uint64_t total = 0, sum = 0;
  for (;;) {
    const ssize_t n = read(fd, buf, size);
    if (n < 0) {
      std::perror("read");
      std::exit(1);
    }
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    total += got;
    switch (touch) {
      case Touch::kNone:
      case Touch::kMapPopulate:
      case Touch::kMapAdvisePopulate:
      case Touch::kMapSequential: break;
      case Touch::kSum: {
        // Four sums, so that the adds do not wait on each other.
        std::uint64_t part[4] = {};
        for (std::size_t w = 0; w + 32 <= got; w += 32) {
          for (std::size_t j = 0; j < 4; ++j) {
            std::uint64_t word;
            std::memcpy(&word, buf + w + 8 * j, 8);
            part[j] += word;
          }
        }
        sum += part[0] + part[1] + part[2] + part[3];
        break;
      }
      case Touch::kCopy:
        for (std::size_t b = 0; b + kBlock <= got; b += kBlock) {
          std::memcpy(block_copy, buf + b, kBlock);
          keep(block_copy);
        }
        break;
      case Touch::kWiden:
        for (std::size_t b = 0; b + kBlock <= got; b += kBlock) {
          for (std::size_t i = 0; i < kBlock; ++i) block_wide[i] = buf[b + i];
          keep(block_wide);
        }
        break;
    }
  }
  close(fd);
  sink = sum;
  return total;
}

// Maps the whole file a window of `size` bytes at a time; returns the bytes
// mapped.
std::uint64_t map_all(const char* path, std::size_t size, Touch touch) {
  const int fd = open_or_exit(path);
  std::uint64_t total = 0, sum = 0;
  for (;;) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      std::perror("fstat");
      std::exit(1);
    }
    const auto file_size = static_cast<std::uint64_t>(st.st_size);
    if (total >= file_size) break;
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, file_size - total));
    const int flags = MAP_SHARED | (touch == Touch::kMapPopulate ? MAP_POPULATE : 0);
    void* p = mmap(nullptr, length, PROT_READ, flags, fd, static_cast<off_t>(total));
    if (p == MAP_FAILED) {
      std::perror("mmap");
      std::exit(1);
    }
    if (touch == Touch::kMapAdvisePopulate) (void)madvise(p, length, MADV_POPULATE_READ);
    if (touch == Touch::kMapSequential) (void)madvise(p, length, MADV_SEQUENTIAL);
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t b = 0; b + kBlock <= length; b += kBlock) {
      std::uint64_t word[8];
      std::memcpy(word, bytes + b, sizeof word);
      sum += word[0] ^ word[7];
    }
    munmap(p, length);
    total += length;
  }
  close(fd);
  sink = sum;
  return total;
}

double run_cat(const char* path) {
  const double start = now_seconds();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    const int out = open("/dev/null", O_WRONLY);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    execlp("cat", "cat", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cat %s failed\n", path);
    std::exit(1);
  }
  return now_seconds() - start;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) {
    rounds = std::atoi(argv[i + 1]);
    i += 2;
  }
  if (i + 1 != argc || rounds < 1) {
    std::fprintf(stderr, "usage: %s [--rounds N] FILE\n", argv[0]);
    return 2;
  }
  const char* path = argv[i];

  std::vector<Case> cases;
  cases.push_back({"cat", 0, Touch::kNone, {}});
  for (std::size_t kib : {64, 128, 256, 512, 768, 1024, 2048, 4096}) {
    cases.push_back({"read " + std::to_string(kib) + " KiB", kib * kKiB, Touch::kNone, {}});
  }
  cases.push_back({"read 1024 KiB + sum", kMiB, Touch::kSum, {}});
  cases.push_back({"read 1024 KiB + copy", kMiB, Touch::kCopy, {}});
  cases.push_back({"read 1024 KiB + widen", kMiB, Touch::kWiden, {}});
  for (std::size_t kib : {256, 512, 1024, 2048}) {
    cases.push_back(
        {"map " + std::to_string(kib) + " KiB populate", kib * kKiB, Touch::kMapPopulate, {}});
  }
  cases.push_back({"map 1024 KiB madv populate", kMiB, Touch::kMapAdvisePopulate, {}});
  cases.push_back({"map 1024 KiB sequential", kMiB, Touch::kMapSequential, {}});

  // Into the page cache, and the buffers made, before the first timing.
  std::uint64_t bytes = read_all(path, kMiB, Touch::kNone);
  for (const Case& c : cases) {
    if (c.buffer != 0 && c.touch < Touch::kMapPopulate) buffer_of(c.buffer);
  }
  if (bytes == 0) {
    std::fprintf(stderr, "%s is empty\n", path);
    return 1;
  }

  for (int r = 0; r < rounds; ++r) {
    for (Case& c : cases) {
      if (c.buffer == 0) {
        c.seconds.push_back(run_cat(path));
        continue;
      }
      const double start = now_seconds();
      const bool mapped = c.touch == Touch::kMapPopulate || c.touch == Touch::kMapAdvisePopulate ||
                          c.touch == Touch::kMapSequential;
      const std::uint64_t got =
          mapped ? map_all(path, c.buffer, c.touch) : read_all(path, c.buffer, c.touch);
      c.seconds.push_back(now_seconds() - start);
      if (got != bytes) {
        std::fprintf(stderr, "%s: read %llu bytes, expected %llu\n", c.name.c_str(),
                     static_cast<unsigned long long>(got), static_cast<unsigned long long>(bytes));
        return 1;
      }
    }
  }

  const double gib = static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
  const double cat_ms = median(cases[0].seconds) * 1e3 / gib;
  std::printf("%s: %.3f GiB, medians of %d alternating rounds\n", path, gib, rounds);
  std::printf("%-24s %10s %10s %10s %8s\n", "case", "ms/GiB", "min", "max", "/ cat");
  for (const Case& c : cases) {
    const double ms = median(c.seconds) * 1e3 / gib;
    const auto [lo, hi] = std::minmax_element(c.seconds.begin(), c.seconds.end());
    std::printf("%-24s %10.1f %10.1f %10.1f %8.3f\n", c.name.c_str(), ms, *lo * 1e3 / gib,
                *hi * 1e3 / gib, ms / cat_ms);
  }
  return 0;
}
