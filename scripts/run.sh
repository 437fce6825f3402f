#!/usr/bin/env bash
# Builds the program, makes the embedded demo database once, and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build_dir="${TH_BUILD_DIR:-build}"
demo="${TH_DEMO_DATABASE:-$PWD/$build_dir/demo/tallyhall-demo.fdb}"
if [ ! -f "$demo" ]; then
    mkdir -p "$(dirname "$demo")"
    "$build_dir/tools/thdb" create "$demo" --demo
fi
exec "$build_dir/app/tallyhall" --database "$demo" "$@"
