#!/usr/bin/env bash
# One-command benchmark of prefscan: wall time against cat as the I/O floor,
# processor time and peak memory per run, and instructions per block of every
# layout kind under callgrind.
#
#   bench/run.sh [--rounds N] [--sizes "64 1024"] [--no-micro] [--no-callgrind]
#                [--no-layouts] [--read-sizes] [--prefscan PATH]
#
#   --rounds N       alternating timing rounds per input (default 7)
#   --sizes "A B"    input sizes in MiB (default "64 1024"); the goals are
#                    judged on the largest, flatness of memory between the
#                    smallest and the largest
#   --no-micro       skip the Google Benchmark micro-benchmarks
#   --no-callgrind   skip the instruction counts (skipped anyway, with a
#                    note, when valgrind is not installed)
#   --no-layouts     skip the processor time of each layout kind (4N timed
#                    runs over a fresh 65,536-block input of each kind)
#   --read-sizes     also run prefscan_read_sizes, the bare read() loop at
#                    each buffer size, on the fresh copy of the largest input
#   --prefscan PATH  time this prefscan binary instead of the one built here
#                    (the tools and micro-benchmarks are still built here)
#
# On the largest input two more kinds of round follow, where the reading is
# the kernel's work rather than the copying: a cold cache (the copy's pages
# dropped from the page cache before each run, with dd iflag=nocache, which
# needs no privilege), and a sparse file of the same size made afresh for
# each run (a hole reads as zeros: blocks of type 0).
#
# Builds a Release prefscan with the benchmark tools in build-bench/, and
# makes (once, deterministically) the inputs under $PREFSCAN_BENCH_DATA
# (default /tmp/prefscan-bench); an input is written under a name of its
# own and renamed into place, so runs that share the directory never see
# half of one. Page-cache state changes how fast the same bytes are read,
# so each input is copied afresh (cp, then fsync so that no write-back runs
# during the timing) just before its rounds, under a name no other run
# uses, and the copy is removed after them; every command of those rounds
# reads that copy. Each round runs, in a scratch working directory,
#   prefscan COPY > /dev/null     prefscan COPY > file     cat COPY > /dev/null
# one after the other. Each prefscan run's exit status and listing line count
# are checked, under callgrind too; the script exits 1 when any check fails.
set -euo pipefail

rounds=7
sizes="64 1024"
micro=1
callgrind=1
layouts=1
read_sizes=0
prefscan=""
usage() {
  echo "usage: $0 [--rounds N] [--sizes \"64 1024\"] [--no-micro] [--no-callgrind]" \
    "[--no-layouts] [--read-sizes] [--prefscan PATH]" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) [[ $# -ge 2 ]] || usage; rounds="$2"; shift 2 ;;
    --sizes) [[ $# -ge 2 ]] || usage; sizes="$2"; shift 2 ;;
    --no-micro) micro=0; shift ;;
    --no-callgrind) callgrind=0; shift ;;
    --no-layouts) layouts=0; shift ;;
    --read-sizes) read_sizes=1; shift ;;
    --prefscan) [[ $# -ge 2 ]] || usage; prefscan="$(realpath "$2")"; shift 2 ;;
    *) usage ;;
  esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || usage

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
data="${PREFSCAN_BENCH_DATA:-/tmp/prefscan-bench}"
mkdir -p "$data"

mkdir -p "$build"
# Quiet unless the build fails.
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DPREFSCAN_BENCH=ON -DPREFSCAN_TESTS=OFF && cmake --build "$build" -j2; } \
       >"$build/bench-build.log" 2>&1; then
  cat "$build/bench-build.log" >&2
  exit 1
fi

[[ -n "$prefscan" ]] || prefscan="$build/prefscan"
timed="$build/bench/prefscan_timed_run"
make_input="$build/bench/prefscan_make_input"
scratch="$(mktemp -d "$data/run.XXXXXX")"
copy=""
cleanup() {
  rm -rf "$scratch"
  [[ -z "$copy" ]] || rm -f "$copy"
  rm -f "$data"/*."$$".tmp "$data"/callgrind/*."$$".tmp
}
trap cleanup EXIT

# Median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

failed=0
check() {  # check NAME STATUS EXPECTED_LISTING_LINES
  local name="$1" status="$2" want="$3" got
  got=0
  if [[ -f "$scratch/preflist.g" ]]; then got=$(tr -cd '\n' <"$scratch/preflist.g" | wc -c); fi
  if [[ "$status" != 0 || "$got" != "$want" ]]; then
    echo "CHECK FAILED: $name exit status $status, listing $got lines (expected 0 and $want)" >&2
    failed=1
  fi
}

# make_input_file FILE ARGS...: makes FILE (and FILE.counts) with the
# generator unless it is already there and newer than the generator.
make_input_file() {
  local file="$1"; shift
  if [[ ! -f "$file" || ! -f "$file.counts" || "$make_input" -nt "$file" ]]; then
    # Made under names of this run's own, then renamed: the counts first, so
    # that an input in place always has its counts.
    "$make_input" "$@" "$file.$$.tmp" >"$file.counts.$$.tmp"
    mv -f "$file.counts.$$.tmp" "$file.counts"
    mv -f "$file.$$.tmp" "$file"
  fi
}
# Listing lines a run over FILE leaves: two for the header, one per listed block.
listing_lines() { echo $(($(awk '$1 == "listed" { print $2 }' "$1.counts") + 2)); }

commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
if [[ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]]; then commit="$commit (with local changes)"; fi
echo "prefscan benchmark: $prefscan"
echo "  source $commit; $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  Each input is copied afresh into $data (cp + fsync) just before its rounds"
echo "  and removed after them; prefscan >/dev/null, prefscan >file and cat >/dev/null"
echo "  alternate in each of $rounds rounds, all reading that same page-cached copy."
echo "  Figures are medians over the rounds; ratios are against cat in the same rounds."
echo

sizes_done=()
# shellcheck disable=SC2086 # the sizes are a list of words
largest_size=$(printf '%s\n' $sizes | sort -n | tail -1)
declare -A folios t_null t_file t_cat c_cat c_null u_null s_null u_file s_file rss_lo rss_hi \
  rss_time nblocks
# drop_cache FILE: its clean pages leave the page cache.
drop_cache() { dd if="$1" iflag=nocache count=0 status=none; }
# timed_pair NAME FILE OUT_PREFSCAN OUT_CAT LISTING_LINES PREPARE...: one timed run of
# prefscan >/dev/null and one of cat over FILE, each just after the command PREPARE has run;
# their wall times are added to OUT_PREFSCAN and OUT_CAT. Which of the two goes first alternates
# from one call to the next: what the first leaves behind (pages freed, the disk's own cache)
# would otherwise favour the second every time.
pair_calls=0
timed_pair() {
  local name="$1" in="$2" out_p="$3" out_c="$4" want="$5"
  shift 5
  local wall rss status user sys who
  local order=(prefscan cat)
  if ((pair_calls++ % 2)); then order=(cat prefscan); fi
  for who in "${order[@]}"; do
    "$@"
    if [[ "$who" == prefscan ]]; then
      rm -f "$scratch/preflist.g"
      read -r wall rss status user sys < <("$timed" -C "$scratch" -- "$prefscan" "$in")
      check "prefscan >/dev/null ($name)" "$status" "$want"
      echo "$wall" >>"$out_p"
    else
      read -r wall rss status user sys < <("$timed" -C "$scratch" -- cat "$in")
      if [[ "$status" != 0 ]]; then echo "CHECK FAILED: cat exit status $status ($name)" >&2; failed=1; fi
      echo "$wall" >>"$out_c"
    fi
  done
}
t_cold=""; t_cold_cat=""; t_sparse=""; t_sparse_cat=""
for mib in $sizes; do
  file="$data/input-${mib}MiB.dat"
  # The same bytes as "prefscan_make_input FILE $mib".
  make_input_file "$file" --blocks $((mib * 256))
  want=$(listing_lines "$file")
  blocks=$(awk '$1 == "blocks" { print $2 }' "$file.counts")
  copy="$(mktemp "$data/fresh-${mib}MiB.XXXXXX")"
  cp "$file" "$copy"
  sync "$copy"
  folios[$mib]=$("$build/bench/prefscan_folio_sizes" "$copy")

  : >"$scratch/null"; : >"$scratch/file"; : >"$scratch/cat"; : >"$scratch/rss"
  for ((r = 0; r < rounds; r++)); do
    rm -f "$scratch/preflist.g"
    read -r wall rss status user sys < <("$timed" -C "$scratch" -- "$prefscan" "$copy")
    check "prefscan >/dev/null (${mib} MiB)" "$status" "$want"
    echo "$wall $user $sys" >>"$scratch/null"; echo "$rss" >>"$scratch/rss"

    rm -f "$scratch/preflist.g"
    read -r wall rss status user sys < <("$timed" -C "$scratch" -o "$scratch/stdout" -- "$prefscan" "$copy")
    check "prefscan >file (${mib} MiB)" "$status" "$want"
    echo "$wall $user $sys" >>"$scratch/file"; echo "$rss" >>"$scratch/rss"
    rm -f "$scratch/stdout"

    read -r wall rss status user sys < <("$timed" -C "$scratch" -- cat "$copy")
    if [[ "$status" != 0 ]]; then echo "CHECK FAILED: cat exit status $status" >&2; failed=1; fi
    echo "$wall $user $sys" >>"$scratch/cat"
  done
  rm -f "$scratch/preflist.g"

  # GNU time's own figure as a cross-check of the wrapper's rusage.
  if [[ -x /usr/bin/time ]]; then
    # Its exit status was checked in the rounds.
    rss_time[$mib]=$(cd "$scratch" && { /usr/bin/time -f %M "$prefscan" "$copy" 2>&1 >/dev/null </dev/null || true; } | tail -1)
    rm -f "$scratch/preflist.g"
  else
    rss_time[$mib]="n/a"
  fi
  if [[ "$read_sizes" == 1 && "$mib" == "$largest_size" ]]; then
    "$build/bench/prefscan_read_sizes" --rounds "$rounds" "$copy" >"$scratch/read_sizes"
  fi
  if [[ "$mib" == "$largest_size" ]]; then
    : >"$scratch/cold"; : >"$scratch/cold_cat"
    for ((r = 0; r < rounds; r++)); do
      timed_pair "${mib} MiB, cold cache" "$copy" "$scratch/cold" "$scratch/cold_cat" "$want" \
        drop_cache "$copy"
    done
    t_cold=$(median <"$scratch/cold")
    t_cold_cat=$(median <"$scratch/cold_cat")
    sparse="$scratch/sparse.dat"
    : >"$scratch/sparse"; : >"$scratch/sparse_cat"
    for ((r = 0; r < rounds; r++)); do
      # Made afresh for each run: a hole that has been read before is read faster.
      timed_pair "${mib} MiB, sparse" "$sparse" "$scratch/sparse" "$scratch/sparse_cat" 2 \
        sh -c 'rm -f "$1" && truncate -s "$2M" "$1"' sh "$sparse" "$mib"
    done
    rm -f "$sparse"
    t_sparse=$(median <"$scratch/sparse")
    t_sparse_cat=$(median <"$scratch/sparse_cat")
  fi
  rm -f "$copy"
  copy=""

  nblocks[$mib]=$blocks
  t_null[$mib]=$(cut -d' ' -f1 "$scratch/null" | median)
  u_null[$mib]=$(cut -d' ' -f2 "$scratch/null" | median)
  s_null[$mib]=$(cut -d' ' -f3 "$scratch/null" | median)
  t_file[$mib]=$(cut -d' ' -f1 "$scratch/file" | median)
  u_file[$mib]=$(cut -d' ' -f2 "$scratch/file" | median)
  s_file[$mib]=$(cut -d' ' -f3 "$scratch/file" | median)
  t_cat[$mib]=$(cut -d' ' -f1 "$scratch/cat" | median)
  c_cat[$mib]=$(awk '{ print $2 + $3 }' "$scratch/cat" | median)
  c_null[$mib]=$(awk '{ print $2 + $3 }' "$scratch/null" | median)
  rss_lo[$mib]=$(sort -n "$scratch/rss" | head -1)
  rss_hi[$mib]=$(sort -n "$scratch/rss" | tail -1)
  sizes_done+=("$mib")
done

echo "page-cache folios of each timed copy (size:count; read() is faster over larger ones)"
for mib in "${sizes_done[@]}"; do printf '%-9s %s\n' "${mib}MiB" "${folios[$mib]}"; done
echo
echo "wall time (median s) and ratio to cat"
printf '%-9s %8s %10s %14s %14s %10s %10s\n' input blocks "cat>null" "prefscan>null" \
  "prefscan>file" ratio_null ratio_file
for mib in "${sizes_done[@]}"; do
  printf '%-9s %8s %9.4fs %13.4fs %13.4fs %10.3f %10.3f\n' "${mib}MiB" "${nblocks[$mib]}" \
    "${t_cat[$mib]}" "${t_null[$mib]}" "${t_file[$mib]}" \
    "$(calc %.6f "${t_null[$mib]} / ${t_cat[$mib]}")" "$(calc %.6f "${t_file[$mib]} / ${t_cat[$mib]}")"
done
if [[ -n "$t_cold" ]]; then
  printf '%-9s %8s %9.4fs %13.4fs %14s %10.3f\n' "${largest_size}MiB cold" "" "$t_cold_cat" "$t_cold" \
    "" "$(calc %.6f "$t_cold / $t_cold_cat")"
  printf '%-9s %8s %9.4fs %13.4fs %14s %10.3f\n' "${largest_size}MiB sparse" "" "$t_sparse_cat" \
    "$t_sparse" "" "$(calc %.6f "$t_sparse / $t_sparse_cat")"
  echo "  cold: the copy's pages dropped from the page cache before each run;"
  echo "  sparse: a file of one hole, made afresh before each run"
  for kind in cold sparse; do
    echo "  $kind rounds (s): prefscan $(tr '\n' ' ' <"$scratch/$kind")/ cat $(tr '\n' ' ' <"$scratch/${kind}_cat")"
  done
fi
echo
echo "processor time per block (median ns; rusage, so coarse on small inputs)"
printf '%-9s %12s %12s %12s %12s %14s %10s\n' input "user(>null)" "sys(>null)" "user(>file)" \
  "sys(>file)" "user+sys(>null)" "cat u+s"
per_block() { calc %.1f "$1 * 1e9 / $2"; }
for mib in "${sizes_done[@]}"; do
  n=${nblocks[$mib]}
  printf '%-9s %12s %12s %12s %12s %14s %10s\n' "${mib}MiB" "$(per_block "${u_null[$mib]}" "$n")" \
    "$(per_block "${s_null[$mib]}" "$n")" "$(per_block "${u_file[$mib]}" "$n")" \
    "$(per_block "${s_file[$mib]}" "$n")" "$(per_block "${c_null[$mib]}" "$n")" \
    "$(per_block "${c_cat[$mib]}" "$n")"
done
echo "  A regular input is mapped: the block's bytes come from memory in user time, where"
echo "  read() (and cat) copies them in system time."
echo
echo "peak resident memory of prefscan (KiB; smallest-largest over all its timed runs)"
printf '%-9s %17s %16s\n' input peak_rss "/usr/bin/time"
for mib in "${sizes_done[@]}"; do
  printf '%-9s %17s %16s\n' "${mib}MiB" "${rss_lo[$mib]}-${rss_hi[$mib]}" "${rss_time[$mib]}"
done
small=$(printf '%s\n' "${sizes_done[@]}" | sort -n | head -1)
large=$(printf '%s\n' "${sizes_done[@]}" | sort -n | tail -1)
rss_growth=$((rss_hi[$large] - rss_hi[$small]))
rss_max=0
for mib in "${sizes_done[@]}"; do
  if ((rss_hi[$mib] > rss_max)); then rss_max=${rss_hi[$mib]}; fi
done
echo "growth of the largest peak from ${small}MiB to ${large}MiB: $rss_growth KiB"

if [[ "$callgrind" == 1 ]] && ! command -v valgrind >/dev/null; then
  echo
  echo "callgrind: skipped, valgrind is not installed"
  callgrind=0
fi
# Per layout kind: instructions per block under callgrind and processor time
# per block, each over an input of 16,384 blocks of that kind (and "mixed",
# every kind in a seeded order).
kind_blocks=16384
kind_data="$data/callgrind"
declare -A kind_ir kind_cpu
ir_max="" ir_mixed=""
if [[ "$callgrind" == 1 || "$layouts" == 1 ]]; then
  mkdir -p "$kind_data"
  kinds="$("$make_input" --list-kinds) mixed"
  for kind in $kinds; do
    make_input_file "$kind_data/${kind//\//-}.dat" --blocks "$kind_blocks" --kind "$kind"
  done
fi
if [[ "$callgrind" == 1 ]]; then
  # ir_of FILE: sets ir to the instructions callgrind counts for a run over
  # FILE (empty when there is no count), after checking its status and
  # listing. Not run in a subshell, so that a failed check is kept.
  ir_of() {
    local in="$1" status=0
    rm -f "$scratch/preflist.g" "$scratch/cg.out"
    (cd "$scratch" && valgrind --tool=callgrind --callgrind-out-file="$scratch/cg.out" \
      "$prefscan" "$in" >/dev/null 2>"$scratch/cg.err" </dev/null) || status=$?
    check "callgrind $(basename "$in")" "$status" "$(listing_lines "$in")"
    ir=""
    if [[ -f "$scratch/cg.out" ]]; then
      ir=$(awk '$1 == "summary:" || $1 == "totals:" { print $2; exit }' "$scratch/cg.out")
    fi
  }
  make_input_file "$kind_data/empty.dat" --blocks 0
  ir_of "$kind_data/empty.dat"
  ir_empty=${ir:-n/a}
  for kind in $kinds; do
    ir_of "$kind_data/${kind//\//-}.dat"
    if [[ "$ir" =~ ^[0-9]+$ && "$ir_empty" =~ ^[0-9]+$ ]]; then
      kind_ir[$kind]=$(calc %.1f "($ir - $ir_empty) / $kind_blocks")
    else
      kind_ir[$kind]="n/a"
      continue
    fi
    if [[ "$kind" == mixed ]]; then
      ir_mixed=${kind_ir[$kind]}
    elif [[ -z "$ir_max" ]] || awk "BEGIN { exit !(${kind_ir[$kind]} > $ir_max) }"; then
      ir_max=${kind_ir[$kind]}
      ir_max_kind=$kind
    fi
  done
fi
if [[ "$layouts" == 1 ]]; then
  # Each kind's processor time is taken over an input of layout_blocks
  # blocks written afresh (and fsynced) before its runs and removed after.
  # rusage splits processor time into user and system time at the clock
  # tick, which is coarse beside runs this short, and the start-up of the
  # process (a few ms) is a good part of them; what is exact is the sum. So
  # the figure is the user + system time of 4N runs less that of 4N runs
  # over an empty input, per block. A first run, not counted, comes before.
  layout_blocks=65536
  layout_runs=$((4 * rounds))
  # cpu_sum FILE: sets cpu to the user + system seconds of layout_runs runs.
  cpu_sum() {
    local in="$1" want r
    want=$(listing_lines "$in")
    cpu=0
    rm -f "$scratch/preflist.g"
    "$timed" -C "$scratch" -- "$prefscan" "$in" >/dev/null
    for ((r = 0; r < layout_runs; r++)); do
      rm -f "$scratch/preflist.g"
      read -r wall rss status user sys < <("$timed" -C "$scratch" -- "$prefscan" "$in")
      check "prefscan >/dev/null ($(basename "$in"))" "$status" "$want"
      cpu=$(calc %.6f "$cpu + $user + $sys")
    done
  }
  "$make_input" --blocks 0 "$scratch/kind.dat" >"$scratch/kind.dat.counts"
  cpu_sum "$scratch/kind.dat"
  cpu_empty=$cpu
  for kind in $kinds; do
    "$make_input" --blocks "$layout_blocks" --kind "$kind" "$scratch/kind.dat" \
      >"$scratch/kind.dat.counts"
    sync "$scratch/kind.dat"
    cpu_sum "$scratch/kind.dat"
    kind_cpu[$kind]=$(calc %.1f "($cpu - $cpu_empty) * 1e9 / ($layout_runs * $layout_blocks)")
  done
  rm -f "$scratch/kind.dat" "$scratch/kind.dat.counts"
fi
if [[ "$callgrind" == 1 || "$layouts" == 1 ]]; then
  echo
  echo "per layout kind (stdout -> /dev/null):"
  if [[ "$callgrind" == 1 ]]; then
    echo "  Ir/block: callgrind instructions over $kind_blocks blocks of the kind, (Ir of the"
    echo "  run - Ir of an empty input's run) / $kind_blocks; the empty input's Ir, $ir_empty,"
    echo "  is the start-up and end cost"
  fi
  if [[ "$layouts" == 1 ]]; then
    echo "  cpu: user + system ns per block over a fresh $layout_blocks-block input of the"
    echo "  kind, (over $layout_runs runs - over as many runs of an empty input) / blocks"
  fi
  printf '%-14s %10s %10s\n' kind Ir/block cpu
  for kind in $kinds; do
    printf '%-14s %10s %10s\n' "$kind" "${kind_ir[$kind]:--}" "${kind_cpu[$kind]:--}"
  done
fi

# goal NAME MEASURED GOAL MET
goal() { printf '%-44s %14s %12s  %s\n' "$1" "$2" "$3" "$([[ "$4" == 1 ]] && echo met || echo NOT met)"; }
le() { awk "BEGIN { exit !($1 <= $2) }" && echo 1 || echo 0; }
echo
echo "goals (on ${large}MiB where a size matters)"
printf '%-44s %14s %12s\n' goal measured wanted
r=$(calc %.3f "${t_null[$large]} / ${t_cat[$large]}")
goal "wall / cat, stdout -> /dev/null" "$r x" "<= 0.6 x" "$(le "$r" 0.6)"
r=$(calc %.3f "${t_file[$large]} / ${t_cat[$large]}")
goal "wall / cat, stdout -> regular file" "$r x" "<= 0.65 x" "$(le "$r" 0.65)"
if [[ -n "$t_cold" ]]; then
  r=$(calc %.3f "$t_cold / $t_cold_cat")
  goal "wall / cat, cold cache" "$r x" "<= 1.0 x" "$(le "$r" 1.0)"
  r=$(calc %.3f "$t_sparse / $t_sparse_cat")
  goal "wall / cat, sparse file" "$r x" "<= 1.0 x" "$(le "$r" 1.0)"
fi
r=$(per_block "${u_null[$large]}" "${nblocks[$large]}")
goal "user ns per block (stdout -> /dev/null)" "$r" "<= 100" "$(le "$r" 100)"
echo "  (user + system: $(per_block "${c_null[$large]}" "${nblocks[$large]}") ns per block;" \
  "cat's: $(per_block "${c_cat[$large]}" "${nblocks[$large]}"))"
if [[ -n "$ir_mixed" ]]; then
  goal "callgrind Ir per mixed block" "$ir_mixed" "<= 1000" "$(le "$ir_mixed" 1000)"
fi
if [[ -n "$ir_max" ]]; then
  echo "  (every kind: the most costly, $ir_max_kind, takes $ir_max Ir per block;" \
    "$(awk "BEGIN { print ($ir_max <= 1000) ? \"all\" : \"not all\" }") within 1000)"
fi
goal "peak RSS, largest over all runs (KiB)" "$rss_max" "<= 4096" "$(le "$rss_max" 4096)"
# Flat: within 64 KiB, a few pages of the loader's or the allocator's making.
goal "peak RSS growth ${small}MiB -> ${large}MiB (KiB)" "$rss_growth" "<= 64" "$(le "$rss_growth" 64)"

if [[ -s "$scratch/read_sizes" ]]; then
  echo
  echo "reading side, bare read() loop on the fresh ${large}MiB copy (prefscan_read_sizes):"
  cat "$scratch/read_sizes"
fi

if [[ "$micro" == 1 && -x "$build/bench/prefscan_micro_bench" ]]; then
  echo
  echo "micro-benchmarks of the per-block work (this source tree's build)"
  "$build/bench/prefscan_micro_bench" --benchmark_min_time=0.2
fi
if [[ "$failed" != 0 ]]; then echo "$0: some checks FAILED (see CHECK FAILED above)" >&2; fi
exit "$failed"
