#!/usr/bin/env bash
# Builds the benchmarks; for each size (10 000, 100 000 and 1 000 000 products
# unless BENCH_SIZES says otherwise) makes a price database with the demo's
# generator, runs every benchmark beside the client library's own fetch, then
# the start-up benchmark (BENCH_STARTUP=0 leaves it out) and the load check on
# a private server (BENCH_LOAD=0 leaves it out); checks the
# targets, draws the charts and writes the figures into docs/speed.md. Exits with 1
# when a target is missed. The benchmarks run BENCH_RUNS times (3 unless
# told otherwise), BENCH_REPETITIONS (5) repetitions a run.
#   BENCH_SIZES="10000 30000" BENCH_RUNS=1 BENCH_REPETITIONS=3 bash scripts/bench.sh
# The instructions of a scan are counted with callgrind at each size and
# shown beside the times; the command fails when the program's scan takes more
# than 5 % more than the count stored in bench/scan_instructions.json.
# BENCH_ACCEPT_INSTRUCTIONS=1 stores the counts measured instead (a change
# meant to cost more, or one that saved some); BENCH_INSTRUCTIONS_ONLY=1 counts
# and checks them alone, without the timed runs and without touching
# docs/speed.md.
# Works under any locale: the Firebird tools and server get a neutral
# character type from the scripts that start them, the programs set their own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sizes=${BENCH_SIZES:-10000 100000 1000000}
repetitions=${BENCH_REPETITIONS:-5}
bench_runs=${BENCH_RUNS:-3}
"$root/scripts/install-deps.sh" bench
BUILD_DIR=${BUILD_DIR:-$root/build} "$root/scripts/build.sh" -DSARKOVA_BENCHMARKS=ON
build=${BUILD_DIR:-$root/build}
work=$build/bench-data
mkdir -p "$work/lock"
# The embedded engine's lock files in a folder of the bench's own: no other
# program using Firebird on the machine can hold up or slow the runs.
export FIREBIRD_LOCK=$work/lock

# Each run of the benchmarks is a new process for each size, the sizes taken
# in turn, so that a passing slowdown of the machine touches one run only;
# the summary gives the median of the runs and how far they lie apart.
runs=()
made=()
for n in $sizes; do
  if (( n < 1000 )); then echo "bench.sh: a size of at least 1000 products" >&2; exit 2; fi
  # bench_data.sql makes 100 000 products: 99 390 by the generator, then 610
  # in the three fixed groups. Other sizes change the generator's share.
  data=$work/data-$n.sql
  sed -e "s/\b99390\b/$(( n - 610 ))/g" "$root/bench/bench_data.sql" > "$data"
  db=$work/products-$n.fdb
  start=$(date +%s%N)
  "$root/database/create-database.sh" --force "$db" "$data" >/dev/null
  made_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "database of $n products made in $(( made_ms / 1000 )).$(( made_ms % 1000 / 100 )) s"
  made+=("$(( made_ms / 1000 )).$(printf '%03d' $(( made_ms % 1000 )))")
done
trap 'for n in $sizes; do rm -f "$work/products-$n.fdb"; done' EXIT

# Debian's own Python, which has python3-matplotlib, even when another comes first in PATH.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
# The instructions of a scan, each way alone, at each size: the same build on
# the same data counts the same however busy the machine is.
reference=$root/bench/scan_instructions.json
counts=()
for n in $sizes; do
  echo "instructions of a scan, $n products (callgrind)"
  "$python" "$root/bench/scan_instructions.py" measure "$build/bench/bench_tervalin" "$work/products-$n.fdb" \
    "$work/instructions-$n.json"
  counts+=("$n:$work/instructions-$n.json")
done
if [[ ${BENCH_ACCEPT_INSTRUCTIONS:-0} != 0 ]]; then
  "$python" "$root/bench/scan_instructions.py" check --accept "$reference" "${counts[@]}"
fi
if [[ ${BENCH_INSTRUCTIONS_ONLY:-0} != 0 ]]; then
  echo "Instructions of the program's scan against $reference:"
  exec "$python" "$root/bench/scan_instructions.py" check "$reference" "${counts[@]}"
fi
instructions=()
for c in "${counts[@]}"; do instructions+=(--instructions "$c"); done

for (( run = 1; run <= bench_runs; run++ )); do
  i=0
  for n in $sizes; do
    echo "run $run of $bench_runs, $n products"
    # The size-independent benchmarks run at 100 000 products only.
    filter='^(scan|product_list|start_up|memory)'
    (( n == 100000 )) && filter='.'
    out=$work/results-$n-run$run.json
    "$build/bench/bench_tervalin" "$work/products-$n.fdb" --benchmark_filter="$filter" \
      --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
      --benchmark_display_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json \
      2> >(grep -v 'plugin does not support' >&2)
    runs+=("$n:$out:${made[$i]}")
    i=$(( i + 1 ))
  done
done

# Start-up to first paint, first scan and list ready, embedded and over the
# relay with 10 ms and 25 ms of delay each way (25 ms up to 100 000 products
# unless BENCH_STARTUP_FAR_ALL=1), and the wire-compression check; once, over
# every size (1 000 000 products over the relay: about a minute an
# iteration). BENCH_STARTUP=0 leaves it out.
startup=()
if [[ ${BENCH_STARTUP:-1} != 0 ]]; then
  dbs=()
  for n in $sizes; do dbs+=("$work/products-$n.fdb"); done
  "$build/bench/bench_startup" "$work/startup" "${dbs[@]}" --benchmark_out="$work/startup.json" \
    --benchmark_out_format=json 2> >(grep -v 'plugin does not support' >&2)
  startup=(--startup "$work/startup.json")
fi

load=()
if [[ ${BENCH_LOAD:-1} != 0 ]]; then
  "$build/bench/bench_load" "$work/load" | tee "$work/load.txt"
  load=(--load "$work/load.txt")
fi
status=0
"$python" "$root/bench/speed_table.py" --doc "$root/docs/speed.md" --chart "$root/bench/scaling.png" \
  --startup-chart "$root/bench/startup.png" --repetitions "$repetitions" --runs "$bench_runs" \
  "${instructions[@]}" --instructions-reference "$reference" \
  "${startup[@]}" "${load[@]}" "${runs[@]}" || status=$?
echo "docs/speed.md, bench/scaling.png and bench/startup.png updated"
exit $status
