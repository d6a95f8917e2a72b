#!/usr/bin/env bash
# Builds the benchmarks, makes the large price database (100 000 products),
# runs every benchmark side by side with the client library's own fetch, then
# the load check on a private server, and writes the figures into README.md.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" bench
BUILD_DIR=${BUILD_DIR:-$root/build} "$root/scripts/build.sh" -DSARKOVA_BENCHMARKS=ON
build=${BUILD_DIR:-$root/build}
work=$build/bench-data
mkdir -p "$work"
db=$work/large.fdb
start=$(date +%s.%N)
"$root/database/create-database.sh" --force "$db" "$root/bench/bench_data.sql" >/dev/null
made=$(echo "$(date +%s.%N) - $start" | bc 2>/dev/null || python3 -c "print($(date +%s.%N) - $start)")
echo "large database made in ${made} s"
"$build/bench/bench_tervalin" "$db" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/results.json" --benchmark_out_format=json 2> >(grep -v 'plugin does not support' >&2)
"$build/bench/bench_load" "$work/load" | tee "$work/load.txt"
python3 "$root/bench/readme_table.py" "$work/results.json" "$work/load.txt" "$made" "$root/README.md"
echo "README.md updated"
