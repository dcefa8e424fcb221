// The options --help and --version, and the arguments that look like options
// but name files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "block_builder.h"
#include "expect_run.h"
#include "expected_output.h"
#include "run_prefscan.h"

namespace prefscan::testing {
namespace {

// The names in the scratch directory.
std::set<std::string> names_in(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// What --help must tell: the argument, where each output goes, the exit
// statuses and the manual page.
void expect_usage_text(const std::string& out) {
  EXPECT_EQ(out.rfind("Usage: prefscan [FILE]\n", 0), 0u) << out;
  for (const char* part : {"FILE is the input file", "asked for on the console", "./--help",
                           "Standard output: the file name, one progress line per block",
                           "preflist.g in the working directory", "appended",
                           "Standard error: the report of a fatal error",
                           "0 after the stop, 1 after a fatal error, 128+n when signal n",
                           "--version", "\nSee prefscan(1).\n"}) {
    EXPECT_NE(out.find(part), std::string::npos) << "missing: " << part << "\n" << out;
  }
  EXPECT_TRUE(out.ends_with("See prefscan(1).\n")) << out;
  // Text for a person: plain line ends.
  EXPECT_EQ(out.find('\r'), std::string::npos) << out;
}

// Each option as the first argument answers on standard output and ends
// with status 0, whatever follows it and whatever standard input holds; no
// file is read, made or changed, the listing least of all.
// The copyright line of the LICENSE file in the sources.
std::string license_copyright_line() {
  std::istringstream license(read_file(PREFSCAN_SOURCE_DIR "/LICENSE"));
  for (std::string line; std::getline(license, line);) {
    if (line.starts_with("Copyright (c) ")) return line;
  }
  return "no copyright line in LICENSE";
}

TEST(Options, HelpAndVersionAnswerAndTouchNothing) {
  // The version of project(), the notice of LICENSE, the license's name.
  const std::string version_text =
      std::string("prefscan ") + PREFSCAN_VERSION + "\n" + license_copyright_line() +
      "\nLicense: MIT. Free to use, copy, modify and distribute with this notice; no warranty.\n";
  struct Case {
    std::vector<std::string> args;
    bool help;
  } cases[] = {
      // Alone, or followed by an input file or the other option.
      {{"--help"}, true},
      {{"--help", "blocks.dat"}, true},
      {{"--help", "--version"}, true},
      // Alone, or followed by a file that does not exist.
      {{"--version"}, false},
      {{"--version", "nofile.dat"}, false},
  };
  for (const Case& c : cases) {
    for (const bool closed_stdin : {false, true}) {
      const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") +
                               (closed_stdin ? ", standard input closed" : "");
      ScratchDir dir;
      dir.write("blocks.dat", listed_block());
      RunOptions options;
      options.no_stdin = closed_stdin;
      options.stdin_bytes = "blocks.dat\nx\n";
      const RunResult r = run_prefscan(dir, c.args, options);
      if (c.help) {
        expect_usage_text(r.out);
      } else {
        EXPECT_EQ(r.out, version_text) << what;
      }
      EXPECT_EQ(r.err, "") << what;
      EXPECT_EQ(r.exit_status, 0) << what;
      EXPECT_EQ(names_in(dir), std::set<std::string>{"blocks.dat"}) << what;
    }
  }
}

// Only the exact first argument is an option: everything else names a file,
// here one that does not exist, so the run ends with the report of the open
// and the listing is not made.
TEST(Options, ArgumentsThatOnlyLookLikeOptionsAreFileNames) {
  struct Case {
    std::vector<std::string> args;
    std::string name;  // the file the report names
  } cases[] = {
      {{"--helpx"}, "--helpx"},
      {{"--Help"}, "--Help"},
      {{"-h"}, "-h"},
      {{"-help"}, "-help"},
      {{"--"}, "--"},
      {{"--", "--help"}, "--"},
      {{"-V"}, "-V"},
      {{"--version=1"}, "--version=1"},
      {{"./--help"}, "./--help"},
      {{"./--version"}, "./--version"},
      // Blanks around an argument are dropped from the name, after the
      // option test has seen the whole argument.
      {{" --help"}, "--help"},
      {{"--version "}, "--version"},
      {{"nofile.dat", "--help"}, "nofile.dat"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const RunResult r = run_prefscan(dir, c.args);
    expect_run(r, "", "F6416: OPEN(" + c.name + ")", 1, "argument " + c.args[0]);
    EXPECT_FALSE(dir.exists("preflist.g")) << c.args[0];
  }
}

// A file named like an option is read through a path, and an option in
// second place is ignored like any other further argument.
TEST(Options, FileNamedLikeAnOptionIsReadThroughItsPath) {
  const std::string block = listed_block();
  const std::string progress = "\r\n" + progress_record(1, "  9", "01185", "123456");
  const std::string listing = kListingHeader + kListedLine;
  struct Case {
    std::vector<std::string> args;
    std::string echo;
  } cases[] = {
      {{"./--help"}, "./--help"},
      {{"./--version"}, "./--version"},
      {{"blocks.dat", "--help"}, "blocks.dat"},
      {{"blocks.dat", "--version"}, "blocks.dat"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("--help", block);
    dir.write("--version", block);
    dir.write("blocks.dat", block);
    const RunResult r = run_prefscan(dir, c.args);
    expect_run(r, c.echo + progress + kStopAfterOpenLine, "", 0, c.args[0]);
    EXPECT_EQ(dir.read("preflist.g"), listing) << c.args[0];
  }
}

// An answer that standard output refuses is a failed run, said on standard
// error.
TEST(Options, AnswerRefusedByStandardOutputFails) {
  for (const char* option : {"--help", "--version"}) {
    ScratchDir dir;
    RunOptions to_full;
    to_full.stdout_path = "/dev/full";
    const RunResult r = run_prefscan(dir, {option}, to_full);
    EXPECT_EQ(r.err, "prefscan: cannot write to standard output: No space left on device\n")
        << option;
    EXPECT_EQ(r.exit_status, 1) << option;
    EXPECT_TRUE(names_in(dir).empty()) << option;
  }
}

}  // namespace
}  // namespace prefscan::testing
