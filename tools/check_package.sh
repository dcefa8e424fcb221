#!/usr/bin/env bash
# Builds the Debian package from a release build that compiles no test, and
# checks it as Debian and a user would:
#
#   - it holds the program, the manual page, and the copyright file,
#     changelog and README in usr/share/doc/prefscan, and has dependencies;
#   - its program says the package's version and the license's notice, and
#     its manual page is the build's page and has the same version;
#   - lintian reports no error and no warning, and groff no warning on the
#     manual page;
#   - the program names no directory of the machine that built it, and its
#     fatal reports are byte for byte those of the test build (build/, when
#     there is one), file names and lines included;
#   - the same sources copied to another directory and built there give
#     the same package, byte for byte;
#   - as root, with no prefscan package installed: it installs, runs, shows
#     its manual page and removes cleanly.
#
#   tools/check_package.sh [BUILD_DIR]     (default build-release)
#
# The package is dated by SOURCE_DATE_EPOCH, from the last commit when it
# is unset. Needs cmake, ninja, g++, dpkg-dev, lintian and man-db; installs
# nothing but the package under test, and only for the install check.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${1:-build-release}"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
fi
export SOURCE_DATE_EPOCH

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

# The release preset's build, with warnings as errors here as in every
# build of CI, in the directory given; prints the package's path.
make_package() {  # source directory, build directory
  (cd "$1" && cmake --preset release -B "$2" -DPREFSCAN_WERROR=ON >/dev/null &&
    cmake --build "$2" >/dev/null &&
    rm -f "$2"/prefscan_*.deb &&
    cd "$2" && cpack -G DEB >/dev/null)
  local debs=("$2"/prefscan_*.deb)
  [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one $2/prefscan_*.deb, found: ${debs[*]}"
  echo "${debs[0]}"
}

deb="$(make_package "$root" "$root/$build")"
version="$(dpkg-deb -f "$deb" Version)"
contents="$(dpkg-deb -c "$deb")"
echo "$contents"
for path in ./usr/bin/prefscan ./usr/share/man/man1/prefscan.1.gz \
  ./usr/share/doc/prefscan/copyright ./usr/share/doc/prefscan/changelog.gz \
  ./usr/share/doc/prefscan/README.md.gz; do
  # The last column of a line of the listing is the path.
  awk -v p="$path" '$NF == p { found = 1 } END { exit !found }' <<<"$contents" ||
    fail "$deb lacks $path"
done
dpkg-deb -f "$deb" Package Version Maintainer Depends
[ -n "$(dpkg-deb -f "$deb" Depends)" ] || fail "$deb has no Depends field"

echo "-- what the package holds"
unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"
program="$unpacked/usr/bin/prefscan"
notice="$(grep -m1 '^Copyright (c) ' LICENSE)"
said="$("$program" --version)"
[ "$(sed -n 1p <<<"$said")" = "prefscan $version" ] || fail "the packaged program says '$said'"
[ "$(sed -n 2p <<<"$said")" = "$notice" ] || fail "--version does not show LICENSE's '$notice'"
gzip -dc "$unpacked/usr/share/man/man1/prefscan.1.gz" | cmp - "$build/prefscan.1"
grep -q "^\.TH PREFSCAN 1 \"[A-Z][a-z]* [0-9]\{4\}\" \"prefscan $version\"" "$build/prefscan.1" ||
  fail "the manual page's .TH line does not name version $version: $(head -1 "$build/prefscan.1")"
gzip -dc "$unpacked/usr/share/doc/prefscan/changelog.gz" | head -1 | grep -q "^prefscan ($version) " ||
  fail "the changelog's entry is not for $version"
grep -q "^Copyright: ${notice#Copyright (c) }$" "$unpacked/usr/share/doc/prefscan/copyright" ||
  fail "the copyright file does not carry LICENSE's notice"

echo "-- lintian"
lintian --fail-on error,warning --display-info "$deb"
echo "lintian: no error, no warning"

echo "-- the manual page under groff's warnings"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$build/prefscan.1" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man --warnings on the page: $warnings"
echo "man --warnings: clean"

echo "-- paths and fatal reports"
for dir in "$root" "$root/$build"; do
  ! grep -qaF "$dir" "$program" || fail "the packaged program names $dir"
done
if [ -x build/prefscan ]; then
  # Two failures the report traces through different routines: a missing
  # input file, and a year digit of 10 in a block of type 8.
  printf '\010<\0\0\n' >"$scratch/bad.dat"
  head -c 4091 /dev/zero >>"$scratch/bad.dat"
  report() {  # binary, input, report file
    (cd "$scratch" && rm -f preflist.g && "$1" "$2" >/dev/null 2>"$3") && fail "$1 $2 succeeded"
    return 0
  }
  for input in missing.dat bad.dat; do
    report "$program" "$input" "$scratch/packaged.txt"
    report "$root/build/prefscan" "$input" "$scratch/tested.txt"
    grep -q "run-time error F6" "$scratch/packaged.txt" || fail "no report for $input"
    cmp "$scratch/packaged.txt" "$scratch/tested.txt" || fail "the reports for $input differ"
    head -2 "$scratch/packaged.txt" | tr -d '\r'
  done
else
  echo "no build/prefscan: the reports are not compared"
fi

echo "-- the same package from another directory"
copy="$scratch/elsewhere/prefscan"
mkdir -p "$copy"
tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
again="$(make_package "$copy" "$copy/build-release")"
cmp "$deb" "$again" || fail "$deb and the build of the same sources in $copy differ"
echo "reproducible: $(sha256sum <"$deb" | cut -c1-16) twice"

echo "-- install and removal"
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: not installed"
elif dpkg-query -W -f '${Status}' prefscan 2>/dev/null | grep -q 'installed'; then
  echo "a prefscan package is installed already: left alone, not installed"
else
  dpkg -i "$deb" >/dev/null
  [ "$(/usr/bin/prefscan --version | head -1)" = "prefscan $version" ] || fail "the installed program"
  [ "$(man -w prefscan)" = /usr/share/man/man1/prefscan.1.gz ] || fail "man -w prefscan: $(man -w prefscan)"
  dpkg --purge prefscan >/dev/null
  [ ! -e /usr/bin/prefscan ] && [ ! -e /usr/share/doc/prefscan ] || fail "files left after the purge"
  ! dpkg-query -W prefscan >/dev/null 2>&1 || fail "dpkg still knows prefscan after the purge"
  echo "installed, run and purged"
fi
echo "package: $deb passed"
