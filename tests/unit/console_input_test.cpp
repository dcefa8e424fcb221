// Lines from a standard input that is not a terminal, however the reads
// split the bytes.
#include "driver/console_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "driver/state.h"
#include "run_state.h"

namespace prefscan {
namespace {

std::string script;
std::size_t delivered = 0;
std::size_t per_read = 1;
bool interrupt_next = false;

// Hands out the script `per_read` bytes at a time, each read after an
// interrupted one.
ssize_t scripted_read(int fd, void* buffer, size_t size) {
  if (fd != STDIN_FILENO) return ::read(fd, buffer, size);
  interrupt_next = !interrupt_next;
  if (interrupt_next) {
    errno = EINTR;
    return -1;
  }
  std::size_t n = script.size() - delivered;
  if (n > per_read) n = per_read;
  if (n > size) n = size;
  std::memcpy(buffer, script.data() + delivered, n);
  delivered += n;
  return static_cast<ssize_t>(n);
}

class ConsoleInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whatever the tests run from, standard input is a pipe here, neither a
    // terminal nor another character device, whose lines are read to
    // their line end; the reads are the script's.
    saved_stdin_ = dup(STDIN_FILENO);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    close(ends[1]);
    testing::reset_run_state();
    sys.read = scripted_read;
  }
  void TearDown() override {
    testing::reset_run_state();
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
  }

  int saved_stdin_ = -1;
};

struct Line {
  std::string text;
  LineEnd end;
  bool operator==(const Line&) const = default;
};

void feed(const std::string& bytes, std::size_t chunk) {
  console_input = {};
  script = bytes;
  delivered = 0;
  per_read = chunk;
  interrupt_next = false;
}

std::vector<Line> lines_of(ConsoleLine (*read)(), const std::string& bytes, std::size_t chunk,
                           int count) {
  feed(bytes, chunk);
  std::vector<Line> lines;
  for (int i = 0; i < count; ++i) {
    const ConsoleLine line = read();
    EXPECT_FALSE(line.terminal);
    EXPECT_EQ(line.length, line.text.size());
    lines.push_back({std::string(line.text), line.end});
  }
  return lines;
}

TEST_F(ConsoleInputTest, LinesAreTheSameForEverySplitOfTheReads) {
  // A carriage return ends its line and takes the next byte with it, also
  // when that byte comes in a later read.
  const std::string bytes = "\rXab\r\ncd\n e \rfg";
  const std::vector<Line> expected = {
      {"", LineEnd::kComplete},    {"ab", LineEnd::kComplete},  {"cd", LineEnd::kComplete},
      {" e ", LineEnd::kComplete}, {"g", LineEnd::kEndOfInput}, {"", LineEnd::kEndOfInput},
  };
  for (std::size_t chunk : {1, 2, 3, 5, 4096}) {
    EXPECT_EQ(lines_of(read_request_line, bytes, chunk, 6), expected) << chunk << " bytes per read";
  }
}

// The prompt's answer ends only at a line feed: a carriage return is
// dropped right before one and kept anywhere else, and input that ends
// after a carriage return has ended before the line did.
TEST_F(ConsoleInputTest, PromptLinesEndOnlyAtALineFeed) {
  struct Case {
    std::string bytes;
    Line line;
  } cases[] = {
      {"x\r\n", {"x", LineEnd::kComplete}},     {"x\n", {"x", LineEnd::kComplete}},
      {"x\ry\n", {"x\ry", LineEnd::kComplete}}, {"\r\r\n", {"\r", LineEnd::kComplete}},
      {"x\r", {"x", LineEnd::kEndOfInput}},     {"x", {"x", LineEnd::kEndOfInput}},
      {"", {"", LineEnd::kEndOfInput}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {1, 4096}) {
      EXPECT_EQ(lines_of(read_prompt_line, c.bytes, chunk, 1), std::vector<Line>{c.line})
          << ::testing::PrintToString(c.bytes) << ", " << chunk << " bytes per read";
    }
  }
}

// After a request answer that a carriage return ended, the byte after it
// belongs to no line, and the prompt's answer starts after it.
TEST_F(ConsoleInputTest, PromptAnswerFollowsTheRequestAnswer) {
  feed("in.dat\r\nx\r\n", 3);
  EXPECT_EQ(read_request_line().text, "in.dat");
  const ConsoleLine answer = read_prompt_line();
  EXPECT_EQ(answer.text, "x");
  EXPECT_EQ(answer.end, LineEnd::kComplete);
}

TEST_F(ConsoleInputTest, ALineLongerThanHeldKeepsItsStartAndItsLength) {
  feed(std::string(kHeldLineLength + 10, 'a') + "\nnext\n", 1000);
  const ConsoleLine long_line = read_request_line();
  EXPECT_EQ(long_line.text, std::string(kHeldLineLength, 'a'));
  EXPECT_EQ(long_line.length, kHeldLineLength + 10);
  EXPECT_EQ(long_line.end, LineEnd::kComplete);
  EXPECT_EQ(read_request_line().text, "next");
}

}  // namespace
}  // namespace prefscan
