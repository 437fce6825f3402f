#!/usr/bin/env bash
# Makes the embedded demo database once (with the demo staff user DEMO) and the machine-wide
# login settings of the demo. Called by run.sh and screenshot.sh after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${TH_BUILD_DIR:-build}"
demo="${TH_DEMO_DATABASE:-$PWD/$build_dir/demo/tallyhall-demo.fdb}"
demo_dir="$(dirname "$demo")"
mkdir -p "$demo_dir"
# A database from before the demo user existed is made again.
stamp="$demo_dir/.demo-user"
if [ ! -f "$demo" ] || [ ! -f "$stamp" ]; then
    rm -f "$demo"
    "$build_dir/tools/thdb" create "$demo" --demo
    touch "$stamp"
fi
# The embedded engine trusts the user name, so the database administrator stands in for the
# technical account and its password is not checked.
site="$demo_dir/site"
if [ ! -f "$site/ZBV/Tallyhall.conf" ]; then
    mkdir -p "$site/ZBV"
    cat > "$site/ZBV/Tallyhall.conf" <<'CONF'
[Software]
ZBV\Tallyhall\TechnicalUser=SYSDBA
ZBV\Tallyhall\TechnicalPassword=embedded-not-checked
CONF
fi
