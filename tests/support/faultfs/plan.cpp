/*
 * Turns the daemon's command line into a Plan. Each argument that starts with "--" is split at its
 * first '=' into a name and a value, and the name is matched against the options kUsage lists.
 * Every other argument is an operand, and there must be exactly two: the backing file, then the
 * mount point. The first argument that cannot be used ends parsing, and `error` names it.
 */
#include "plan.h"

#include <charconv>
#include <string_view>

namespace faultfs {

const char* const kUsage =
    "usage: faultfs [option...] BACKING MOUNTPOINT\n"
    "  --bad=OFFSET:LENGTH[:GOOD]  READs touching the bytes fail with EIO (after GOOD good ones)\n"
    "  --read-delay-ms=MS          every READ waits MS milliseconds first\n"
    "  --size=BYTES                the size the file claims\n"
    "  --good-size-queries=K       GETATTR of the file fails with EIO after the first K\n"
    "  --max-readahead=BYTES       the kernel's read-ahead for the mount\n"
    "  --direct-io                 reads bypass the page cache\n"
    "  --log=FILE                  one line per request, appended to FILE\n"
    "  --lifetime=SECONDS          the daemon ends itself after SECONDS\n";

namespace {

// The whole text must be the number: "12x" reads 12 but fails the at == end check, an empty text
// fails, and a value too large for Number fails with result_out_of_range.
template <class Number>
bool parse_number(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && at == end;
}

// OFFSET:LENGTH[:GOOD]
bool parse_range(std::string_view text, BadRange& range) {
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos) return false;
  const std::size_t second = text.find(':', first + 1);
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  if (!parse_number(text.substr(0, first), offset)) return false;
  // With no second colon, `second` is npos and the count wraps to a huge value that substr clamps
  // to the rest of the text, so "4096:512" gives length 512.
  if (!parse_number(text.substr(first + 1, second - first - 1), length) || length == 0) {
    return false;
  }
  if (second != std::string_view::npos &&
      !parse_number(text.substr(second + 1), range.good_reads)) {
    return false;
  }
  // Without GOOD, good_reads keeps its default of 0. So "4096:512:1" gives bytes [4096, 4608) that
  // read well once.
  if (range.good_reads < 0) return false;
  range.begin = offset;
  range.end = offset + length;
  return true;
}

}  // namespace

std::optional<Plan> parse_plan(const std::vector<std::string>& args, std::string& error) {
  Plan plan;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    const std::string_view a = arg;
    const std::size_t equals = a.find('=');
    const std::string_view name = a.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : a.substr(equals + 1);
    bool ok = true;
    // A single-dash argument such as "-x" counts as an operand here.
    if (!a.starts_with("--")) {
      operands.push_back(arg);
    } else if (name == "--bad") {
      BadRange range;
      ok = parse_range(value, range);
      // The range is kept even when it did not parse, because a failed argument returns below and
      // the whole plan is dropped.
      plan.bad.push_back(range);
    } else if (name == "--read-delay-ms") {
      long ms = 0;
      ok = parse_number(value, ms) && ms >= 0;
      plan.read_delay = std::chrono::milliseconds(ms);
    } else if (name == "--size") {
      std::uint64_t size = 0;
      ok = parse_number(value, size);
      plan.size = size;
    } else if (name == "--good-size-queries") {
      long k = 0;
      ok = parse_number(value, k) && k >= 0;
      plan.good_size_queries = k;
    } else if (name == "--max-readahead") {
      unsigned bytes = 0;
      ok = parse_number(value, bytes);
      plan.max_readahead = bytes;
    } else if (a == "--direct-io") {
      plan.direct_io = true;
    } else if (name == "--log") {
      plan.log = value;
      ok = !plan.log.empty();
    } else if (name == "--lifetime") {
      long seconds = 0;
      ok = parse_number(value, seconds) && seconds >= 0;
      plan.lifetime = std::chrono::seconds(seconds);
    } else {
      ok = false;
    }
    if (!ok) {
      error = "cannot use " + arg;
      return std::nullopt;
    }
  }
  if (operands.size() != 2) {
    error = "needs a backing file and a mount point";
    return std::nullopt;
  }
  plan.backing = operands[0];
  plan.mountpoint = operands[1];
  return plan;
}

}  // namespace faultfs
