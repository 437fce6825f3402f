#!/usr/bin/env bash
# Builds the tests with the address and undefined-behaviour sanitizers into build-asan/ (or
# $TH_ASAN_BUILD_DIR) and runs them; any sanitizer report fails the run. Run by hand before an
# issue is closed. Every folder that has tests by default; $TH_SANITIZE_DIRS ("members dues")
# narrows it to those top-level folders.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${TH_ASAN_BUILD_DIR:-build-asan}"
dirs="${TH_SANITIZE_DIRS:-}"
# A sanitized compile needs much memory and time; more jobs than this only thrash.
jobs="${TH_SANITIZE_JOBS:-4}"
[ "$jobs" -gt 4 ] && jobs=4

if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTH_SANITIZE=ON
fi
# Re-configure so tests added since the last run are listed.
cmake "$build_dir" >/dev/null

# The tests of the chosen folders, server tests aside (they need the server script), each as
# "<test> <executable target>": the tests of a folder share the executable th_tests_<folder>.
mapfile -t found < <(ctest --test-dir "$build_dir" -LE server --show-only=json-v1 | python3 -c '
import json, os, sys
root = os.path.realpath(sys.argv[1])
dirs = sys.argv[2].split()
ninja = os.path.join(sys.argv[1], "build.ninja")
lines = open(ninja).read().splitlines() if os.path.exists(ninja) else []
targets = {l[6:l.index(": phony")] for l in lines if l.startswith("build ") and ": phony" in l}
for test in json.load(sys.stdin)["tests"]:
    # Before the first build a test has no command yet; its working folder says where it lives.
    command = test.get("command") or []
    where = command[0] if command else next(
        (p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), "")
    rel = os.path.relpath(os.path.realpath(where), root)
    if dirs and rel.split(os.sep)[0] not in dirs:
        continue
    if command:
        target = os.path.basename(command[0])
    elif test["name"] in targets:
        # A test with an executable of its own.
        target = test["name"]
    else:
        folder = os.path.dirname(rel) if not os.path.isdir(os.path.join(root, rel)) else rel
        target = "th_tests_" + folder.removesuffix(os.sep + "tests").replace(os.sep, "_")
    print(test["name"], target)
' "$build_dir" "$dirs")
[ "${#found[@]}" -gt 0 ] || { echo "No tests found under: ${dirs:-any folder}" >&2; exit 1; }
tests=()
targets=()
for line in "${found[@]}"; do
    tests+=("${line%% *}")
    targets+=("${line##* }")
done
mapfile -t targets < <(printf '%s\n' "${targets[@]}" | sort -u)

cmake --build "$build_dir" --parallel "$jobs" --target "${targets[@]}"

supp="$PWD/scripts/sanitizer"
# The runtime's __tls_get_addr interceptor misreads a dynamic TLS block that happens to sit at
# one offset in a page as an old glibc header, and the leak checker then dies at exit on a bogus
# range (seen in the long member window tests). Not tracking dynamic TLS avoids it.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"

regex="^($(IFS='|'; echo "${tests[*]}"))\$"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -R "$regex" 2>&1 | tee "$log" || status=1
# A report that did not stop its test (a sanitizer without halting) still fails the run.
if grep -qE 'runtime error:|ERROR: (Address|Leak)Sanitizer' "$log"; then
    echo "Sanitizer reports found" >&2
    status=1
fi
exit $status
