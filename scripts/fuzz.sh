#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/targets.txt) with clang, libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz/ (or $TH_FUZZ_BUILD_DIR) and runs each for a
# while, by hand on a developer's machine:
#     scripts/fuzz.sh [target] [seconds]      (all targets, 20 s each, by default)
# Each run starts from the seeds in fuzz/corpus/<target> and keeps what it finds new in
# build-fuzz/corpus/<target>; an input that crashes, hangs past the target's time or passes its
# memory goes to build-fuzz/findings/<target>/. Copy a finding into fuzz/corpus/<target> and
# list it in fuzz/known-findings.txt until the reader is mended. The summary gives executions
# per second and coverage per target; the run fails when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
only="${1:-}"
seconds="${2:-20}"
build_dir="${TH_FUZZ_BUILD_DIR:-build-fuzz}"
# The machine is usually shared: a few compile jobs are enough for the libraries the targets use.
jobs="${TH_FUZZ_JOBS:-3}"

scripts/install-deps.sh fuzz
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" ||
    { echo "clang cannot build a libFuzzer program" >&2; exit 1; }

mapfile -t rows < <(grep -E '^[a-z]' fuzz/targets.txt)
targets=()
for row in "${rows[@]}"; do
    read -r name _ _ <<<"$row"
    if [ -z "$only" ] || [ "$only" = "$name" ]; then
        targets+=("$name")
    fi
done
[ ${#targets[@]} -gt 0 ] || { echo "No fuzz target named $only (see fuzz/targets.txt)" >&2; exit 2; }

if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -gline-tables-only" \
        -DTH_SANITIZE=ON -DTH_FUZZ=ON
fi

supp="$PWD/scripts/sanitizer"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

status=0
summary=()
for name in "${targets[@]}"; do
    row="$(grep -E "^$name[[:space:]]" fuzz/targets.txt)"
    read -r _ timeout megabytes <<<"$row"
    corpus="$build_dir/corpus/$name"
    findings="$build_dir/findings/$name"
    log="$build_dir/logs/$name.log"
    # The seeds without the known findings, which would stop the run before it starts.
    seeds="$build_dir/seeds/$name"
    rm -rf "$seeds"
    mkdir -p "$corpus" "$findings" "$seeds" "$(dirname "$log")"
    for seed in fuzz/corpus/"$name"/*; do
        grep -qE "^$name/$(basename "$seed")([[:space:]]|\$)" fuzz/known-findings.txt ||
            cp "$seed" "$seeds/"
    done
    echo "== $name ($seconds s, $timeout s per input, $megabytes MB)"
    # One target at a time: a library this compiler cannot build stops only the targets using it.
    if ! cmake --build "$build_dir" --parallel "$jobs" --target "fuzz_$name" >"$log" 2>&1; then
        summary+=("$(printf '%-16s %9s %8s %7s %7s %8s  %s' "$name" - - - - - "NOT BUILT (see $log)")")
        status=1
        continue
    fi
    # libFuzzer wants whole seconds per input.
    per_input="$(awk -v t="$timeout" 'BEGIN { printf "%d", (t < 1 ? 1 : t + 0.5) }')"
    if "$build_dir/fuzz/fuzz_$name" "$corpus" "$seeds" \
        -max_total_time="$seconds" -timeout="$per_input" -rss_limit_mb="$megabytes" \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1; then
        result="ok"
    else
        result="FOUND $(ls -t "$findings" | head -1)"
        status=1
    fi
    last="$(grep -E '^#[0-9]+' "$log" | tail -1)"
    cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")"
    ft="$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")"
    execs="$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)"
    rate="$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -1)"
    rss="$(sed -nE 's/^stat::peak_rss_mb: *([0-9]+).*/\1/p' "$log" | tail -1)"
    summary+=("$(printf '%-16s %9s %8s %7s %7s %8s  %s' "$name" "${execs:--}" "${rate:--}" \
        "${cov:--}" "${ft:--}" "${rss:--}" "$result")")
done

echo
printf '%-16s %9s %8s %7s %7s %8s  %s\n' target execs exec/s cov ft rss_mb result
printf '%s\n' "${summary[@]}"
[ $status -eq 0 ] || echo "Something was found or not built: findings in $build_dir/findings/, logs in $build_dir/logs/" >&2
exit $status
