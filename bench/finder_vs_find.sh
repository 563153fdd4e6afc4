#!/bin/sh
# Builds the benchmark (release settings) and runs the finder against find(1) over the same
# generated library; the last line printed is the ratio of their median times.
#   bench/finder_vs_find.sh [--library=DIR] [--albums=N] [Google Benchmark flags]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAVETTE_BUILD_GUI=OFF \
      -DQUAVETTE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_finder >/dev/null
exec "$build/bench/bench_finder" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
