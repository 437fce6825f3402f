#!/usr/bin/env bash
# Builds everything and runs every test: first all tests on embedded databases, then the
# `server` tests against a Firebird server on 127.0.0.1 that this script starts and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build_dir="${TH_BUILD_DIR:-build}"
jobs="$(nproc)"

status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE server || status=1

if ctest --test-dir "$build_dir" -N -L server | grep -q 'Total Tests: [1-9]'; then
    scripts/firebird-server.sh install
    # The server's address and generated password reach the tests through the environment.
    eval "$(scripts/firebird-server.sh start)"
    trap 'scripts/firebird-server.sh stop' EXIT
    ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -L server || status=1
fi
exit $status
