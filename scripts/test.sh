#!/usr/bin/env bash
# Builds everything and runs every test: first all tests on embedded databases, then, against a
# Firebird server on 127.0.0.1 that this script starts and stops, the `server` tests and once more
# the `multiuser` tests (the data layer's suites) with every database of theirs on that server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Everything but the benchmarks and sample programs, which no test runs, in a folder of its own
# (TH_TEST_BUILD_DIR names another) at -O1: the program that scripts/run.sh builds in build/ stays
# at -O2, while the tests, whose time goes mostly to the database engine, run about as fast.
build_dir="${TH_TEST_BUILD_DIR:-build-test}"
TH_BUILD_DIR="$build_dir" TH_BUILD_TARGET=th_test_build scripts/build.sh -DTH_OPTIMIZATION=-O1
# Most tests spend most of their time waiting (on the engine, timers, local servers): twice as
# many at once as there are cores keeps the cores busy (on two cores: 636 s -> 338 s).
jobs="$(( $(nproc) * 2 ))"

status=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE server 2>&1 | tee -a "$log" || status=1

has_tests() { ctest --test-dir "$build_dir" -N -L "$1" | grep -q 'Total Tests: [1-9]'; }
if has_tests server || has_tests multiuser; then
    scripts/firebird-server.sh install
    # The server's address and generated password reach the tests through the environment.
    eval "$(scripts/firebird-server.sh start)"
    trap 'scripts/firebird-server.sh stop; rm -f "$log"' EXIT
    ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -L server 2>&1 | tee -a "$log" || status=1
    TH_TEST_ON_SERVER=1 ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -L multiuser 2>&1 |
        tee -a "$log" || status=1
    scripts/firebird-server.sh stop
    trap 'rm -f "$log"' EXIT
fi

# One closing line for both runs.
read -r total failed < <(sed -n 's/.*tests passed, \([0-9]*\) tests\? failed out of \([0-9]*\).*/\2 \1/p' "$log" |
    awk '{t += $1; f += $2} END {print t + 0, f + 0}')
[ "$failed" -gt 0 ] && status=1
echo "Tests: $((total - failed)) passed, $failed failed"
exit $status
