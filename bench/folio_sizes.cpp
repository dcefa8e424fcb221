// Prints the sizes of the page-cache folios that hold a file, as counts of
// folios per size:
//
//   prefscan_folio_sizes FILE
//   -> 64KiB:1024
//
// How fast read() copies a cached file depends on these sizes, and they
// depend on how the file came into the cache: the size of the writes that
// made it, or of the read-ahead that brought it in. The file is mapped
// read-only and every page touched, which brings in any page not yet cached;
// each page's frame comes from /proc/self/pagemap and its flags from
// /proc/kpageflags (a compound tail page continues the folio before it).
// Reading frame numbers takes CAP_SYS_ADMIN: without it the tool prints
// "unknown" and exits 0, so that a benchmark run can go on.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>

namespace {

constexpr std::uint64_t kPage = 4096;
constexpr std::uint64_t kPresent = 1ULL << 63;
constexpr std::uint64_t kFrameMask = (1ULL << 55) - 1;
constexpr std::uint64_t kCompoundTail = 1ULL << 16;

bool read_at(int fd, std::uint64_t offset, std::uint64_t& value) {
  return pread(fd, &value, sizeof value, static_cast<off_t>(offset)) == sizeof value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < kPage) {
    std::printf("none\n");
    return 0;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  const auto* bytes = static_cast<const volatile unsigned char*>(map);
  const std::uint64_t pages = size / kPage;
  for (std::uint64_t p = 0; p < pages; ++p) (void)bytes[p * kPage];

  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  const int flags = open("/proc/kpageflags", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0 || flags < 0) {
    std::printf("unknown\n");
    return 0;
  }
  const auto first = reinterpret_cast<std::uintptr_t>(map) / kPage;
  std::map<std::uint64_t, std::uint64_t> folios;  // pages per folio -> count
  std::uint64_t run = 0;
  for (std::uint64_t p = 0; p < pages; ++p) {
    std::uint64_t entry = 0, page_flags = 0;
    if (!read_at(pagemap, (first + p) * 8, entry) || (entry & kPresent) == 0 ||
        (entry & kFrameMask) == 0 || !read_at(flags, (entry & kFrameMask) * 8, page_flags)) {
      std::printf("unknown\n");
      return 0;
    }
    if ((page_flags & kCompoundTail) != 0 && run > 0) {
      ++run;
      continue;
    }
    if (run > 0) ++folios[run];
    run = 1;
  }
  ++folios[run];
  const char* sep = "";
  for (const auto& [length, count] : folios) {
    std::printf("%s%lluKiB:%llu", sep, static_cast<unsigned long long>(length * kPage / 1024),
                static_cast<unsigned long long>(count));
    sep = " ";
  }
  std::printf("\n");
  return 0;
}
