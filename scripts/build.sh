#!/usr/bin/env bash
# Configures and builds into build/ (or $TH_BUILD_DIR). Arguments go to the first configure;
# TH_WERROR=ON (CI) turns every compiler warning into an error, on every run. TH_BUILD_TARGET builds
# that target alone instead of everything (scripts/test.sh: th_test_build, all but the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${TH_BUILD_DIR:-build}"
args=("$@")
[ -n "${TH_WERROR:-}" ] && args+=("-DTH_WERROR=$TH_WERROR")
if [ ! -f "$build_dir/build.ninja" ] || [ -n "${TH_WERROR:-}" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${TH_BUILD_TYPE:-Release}" "${args[@]}"
fi
cmake --build "$build_dir" --parallel "$(nproc)" ${TH_BUILD_TARGET:+--target "$TH_BUILD_TARGET"}
