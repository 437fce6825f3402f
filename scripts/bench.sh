#!/usr/bin/env bash
# Builds and runs the benchmarks in bench/ (release build in build-bench/). bench_startup times
# start-up to the main window shown on an embedded demo database and prints its own figure.
# A benchmark that misses its goal exits non-zero; the others still run, and the script then
# names the ones that missed and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
TH_BUILD_DIR=build-bench TH_BUILD_TYPE=Release scripts/build.sh
missed=()
for b in build-bench/bench/bench_*; do
    if [ -f "$b" ] && [ -x "$b" ]; then "$b" "$@" || missed+=("$(basename "$b")"); fi
done
if [ ${#missed[@]} -gt 0 ]; then
    echo "Missed their goals: ${missed[*]}"
    exit 1
fi
