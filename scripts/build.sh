#!/usr/bin/env bash
# Configures and builds into build/ (or $TH_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${TH_BUILD_DIR:-build}"
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${TH_BUILD_TYPE:-Release}" "$@"
fi
cmake --build "$build_dir" --parallel "$(nproc)"
