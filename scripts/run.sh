#!/usr/bin/env bash
# Builds the program, makes the embedded demo database once (with the demo staff user DEMO), and
# starts the program on it. The login dialog opens: user DEMO, any password (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/demo-setup.sh
build_dir="${TH_BUILD_DIR:-build}"
demo="${TH_DEMO_DATABASE:-$PWD/$build_dir/demo/tallyhall-demo.fdb}"
# The embedded browser (member web view) refuses to start its sandbox as root and would end the
# program; a root session (a container, a test machine) runs it without.
if [ "$(id -u)" = 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$build_dir/app/tallyhall" --database "$demo" --site-settings "$(dirname "$demo")/site" "$@"
