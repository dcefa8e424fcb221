// Runs a fuzz target over saved inputs without libFuzzer, so that the seed
// corpus is replayed by an ordinary test with any compiler.
//
//   prefscan_<target>_replay PATH...
//
// Each PATH is an input file or a directory whose regular files are inputs
// (not recursive, in name order). Every input is handed to
// LLVMFuzzerTestOneInput once, in a heap buffer of exactly its size as
// libFuzzer does, so that AddressSanitizer sees a read past its end. A
// finding aborts the process inside the target, which fails the test; the
// name of the input being run is written to standard error first, so the
// test log names the input that failed. A path that does not exist, or a
// run that finds no input at all, fails as well: an empty corpus would
// otherwise pass without testing anything.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target, as with libFuzzer.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// The inputs a path names, or an empty list with a message when it names none.
std::vector<fs::path> inputs_of(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_regular_file(status)) return {path};
  std::vector<fs::path> files;
  if (!fs::is_directory(status)) {
    std::fprintf(stderr, "replay: %s: not a file or a directory\n", path.c_str());
    return files;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (error) {
    std::fprintf(stderr, "replay: %s: %s\n", path.c_str(), error.message().c_str());
    files.clear();
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool read_input(const fs::path& path, std::vector<char>& bytes) {
  std::ifstream file(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad() && file.is_open();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-DIRECTORY...\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::vector<fs::path> files = inputs_of(argv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "replay: no input in %s\n", argv[i]);
      return 1;
    }
    for (const fs::path& file : files) {
      std::vector<char> bytes;
      if (!read_input(file, bytes)) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        return 1;
      }
      std::fprintf(stderr, "replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
      // A buffer of exactly the input's size, never a null pointer.
      const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
      std::copy(bytes.begin(), bytes.end(), data.get());
      const int result = LLVMFuzzerTestOneInput(data.get(), bytes.size());
      // libFuzzer knows 0 and -1 (keep the input out of the corpus).
      if (result != 0 && result != -1) {
        std::fprintf(stderr, "replay: %s: the target returned %d\n", file.c_str(), result);
        return 1;
      }
      ++inputs;
    }
  }
  std::fprintf(stderr, "replay: %d inputs, no finding\n", inputs);
  return 0;
}
