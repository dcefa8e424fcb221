#!/usr/bin/env bash
# Checks the sources and changes nothing:
#
#   (a) clang-format-19 --dry-run -Werror over every C++ source and header of
#       src/, tests/, bench/ and fuzz/, against .clang-format;
#   (b) clang-tidy-19 with the checks of .clang-tidy over the sources of src/
#       (with --all also those of tests/, fuzz/ and bench/), using the
#       compile_commands.json of a build configured with clang++-19 in
#       build-lint/ (or $PREFSCAN_LINT_BUILD). clang 14 cannot parse the
#       std::source_location of libstdc++ 12, so the build must be clang 19's;
#   (c) the house rules of the includes in src/, always: the folders stand in
#       layers (platform, then textio, then shared, then preface and listing
#       side by side, then driver), and a folder includes only its own layer
#       and those below it; a folder's state.h is included only by that
#       folder; platform/calls.h only by src/platform. Outside src/ the test
#       support, the fuzz targets and the benchmarks may include anything.
#
#   tools/lint.sh [--format-only | --tidy-only] [--all]
#
# Findings are printed as the tools give them, then counted per check. Exit
# status 0 when both are clean, 1 when either found something, 2 when a tool
# is missing or the arguments are wrong. It installs nothing: a missing tool
# is named with the Debian package that brings it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

run_format=1
run_tidy=1
tidy_dirs=(src)
for arg in "$@"; do
  case "$arg" in
    --format-only) run_tidy=0 ;;
    --tidy-only) run_format=0 ;;
    --all) tidy_dirs=(src tests fuzz bench) ;;
    *)
      echo "usage: tools/lint.sh [--format-only | --tidy-only] [--all]" >&2
      exit 2
      ;;
  esac
done

require() {  # tool, Debian package
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "lint: $1 not found; it comes with the Debian package $2 (apt-get install $2)" >&2
    exit 2
  fi
}
[[ $run_format -eq 1 ]] && require clang-format-19 clang-format-19
if [[ $run_tidy -eq 1 ]]; then
  require clang-tidy-19 clang-tidy-19
  require clang++-19 clang-19
  require cmake cmake
fi

# The C++ sources (and with "headers" the headers too) under the given
# folders, in a stable order.
cxx_files() {  # sources|headers, folders...
  local kind="$1"
  shift
  if [[ $kind == headers ]]; then
    find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort
  else
    # The must-not-compile sources fail to compile on purpose.
    find "$@" -path tests/compile_fail -prune -o -type f -name '*.cpp' -print | LC_ALL=C sort
  fi
}

status=0
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The folders of src/ that each folder may include from.
declare -A may_include=(
  [platform]="platform"
  [textio]="textio platform"
  [shared]="shared textio platform"
  [preface]="preface shared textio platform"
  [listing]="listing shared textio platform"
  [driver]="driver preface listing shared textio platform"
)
echo "== include rules of src/"
breaches=0
while IFS= read -r file; do
  folder="${file#src/}"
  folder="${folder%%/*}"
  if [[ -z "${may_include[$folder]+set}" ]]; then
    echo "$file: the folder src/$folder is not in the include rules of tools/lint.sh"
    breaches=$((breaches + 1))
    continue
  fi
  while IFS=: read -r line header; do
    target="${header%%/*}"
    why=""
    if [[ " ${may_include[$folder]} " != *" $target "* ]]; then
      why="src/$folder may include only from: ${may_include[$folder]}"
    elif [[ "${header#*/}" == state.h && "$target" != "$folder" ]]; then
      why="a folder's state.h is its own units' alone"
    elif [[ "$header" == platform/calls.h && "$folder" != platform ]]; then
      why="the system-call table is the platform's alone; ask a platform function"
    fi
    if [[ -n "$why" ]]; then
      echo "$file:$line: includes \"$header\": $why"
      breaches=$((breaches + 1))
    fi
  done < <(grep -nE '^#include "[a-z_]+/[a-z_]+\.h"' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)".*/\1:\2/')
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
if [[ $breaches -gt 0 ]]; then
  status=1
  echo "include rules: $breaches breaches"
else
  echo "include rules: clean"
fi

if [[ $run_format -eq 1 ]]; then
  mapfile -t sources < <(cxx_files headers src tests bench fuzz)
  echo "== clang-format-19: ${#sources[@]} files"
  if ! clang-format-19 --dry-run -Werror "${sources[@]}" 2>"$scratch/format.log"; then
    status=1
    cat "$scratch/format.log"
    unformatted=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error:' "$scratch/format.log" | cut -d: -f1 | sort -u | wc -l)
    echo "clang-format-19: $unformatted of ${#sources[@]} files differ from .clang-format"
  else
    echo "clang-format-19: clean"
  fi
fi

if [[ $run_tidy -eq 1 ]]; then
  build="${PREFSCAN_LINT_BUILD:-$root/build-lint}"
  generator=()
  command -v ninja >/dev/null 2>&1 && [[ ! -f "$build/CMakeCache.txt" ]] && generator=(-G Ninja)
  # Only configured: the compile commands need no build. The benchmarks are
  # on so that bench/ has compile commands too.
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++-19 \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPREFSCAN_BENCH=ON >"$scratch/configure.log" 2>&1 || {
    cat "$scratch/configure.log"
    echo "lint: cannot configure $build with clang++-19" >&2
    exit 2
  }
  if ! grep -q 'CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-19' "$build/CMakeCache.txt"; then
    echo "lint: $build is configured with another compiler; remove it or set PREFSCAN_LINT_BUILD" >&2
    exit 2
  fi
  mapfile -t units < <(cxx_files sources "${tidy_dirs[@]}")
  echo "== clang-tidy-19: ${#units[@]} files of ${tidy_dirs[*]}"
  # Two at a time, each into a log of its own so that the outputs do not mix.
  printf '%s\n' "${units[@]}" |
    xargs -P 2 -I{} sh -c 'clang-tidy-19 -p "$1" --quiet "$2" >"$3/tidy.$(echo "$2" | tr / _).log" 2>&1 ||
      echo "$2" >>"$3/tidy-failed.txt"' sh "$build" {} "$scratch"
  # A header's finding is reported once for every file that includes it.
  cat "$scratch"/tidy.*.log >"$scratch/tidy.log"
  grep -E '^/.*: (warning|error): ' "$scratch/tidy.log" | sed "s|^$root/||" | LC_ALL=C sort -u \
    >"$scratch/findings.txt" || true
  if grep -qE ': error: ' "$scratch/tidy.log" || [[ -s "$scratch/tidy-failed.txt" ]]; then
    # A file that did not compile, or a run of the tool that failed with or
    # without a finding to show: the whole log, and the run counts as failed.
    cat "$scratch/tidy.log"
    if [[ -s "$scratch/tidy-failed.txt" ]]; then
      status=1
      echo "clang-tidy-19 failed on: $(LC_ALL=C sort "$scratch/tidy-failed.txt" | tr '\n' ' ')"
    fi
  fi
  if [[ -s "$scratch/findings.txt" ]]; then
    status=1
    cat "$scratch/findings.txt"
    echo "-- findings per check"
    grep -oE '\[[^]]+\]$' "$scratch/findings.txt" | tr -d '[]' | sort | uniq -c | sort -rn
    echo "clang-tidy-19: $(wc -l <"$scratch/findings.txt") findings"
  else
    echo "clang-tidy-19: clean"
  fi
fi

exit "$status"
