#!/usr/bin/env bash
# Starts the program on the embedded demo database under Xvfb and saves a screenshot of the
# screen: scripts/screenshot.sh out.png [seconds to wait, default 4] [program arguments...]
# With TH_LOGIN_USER set (e.g. DEMO), it then types that user into the login dialog, confirms the
# first offered role and saves a second screenshot, out-main.png, of the main window.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-screenshot.png}"
wait_seconds="${2:-4}"
shift $(( $# > 2 ? 2 : $# )) || true
scripts/install-deps.sh
scripts/build.sh
build_dir="${TH_BUILD_DIR:-build}"
demo="${TH_DEMO_DATABASE:-$PWD/$build_dir/demo/tallyhall-demo.fdb}"
scripts/demo-setup.sh
out_abs="$(realpath -m "$out")"
main_abs="${out_abs%.png}-main.png"
# A settings folder of its own: the login dialog then starts on an empty name, as on a fresh
# workstation, whatever earlier runs remembered.
config_home="$(mktemp -d)"
trap 'rm -rf "$config_home"' EXIT
# A window manager draws the title bar and frame a person would see.
XDG_CONFIG_HOME="$config_home" xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    "$0" --database "$1" --site-settings "$(dirname "$1")/site" "${@:6}" &
    pid=$!
    sleep "$3"
    import -window root "$2"
    if [ -n "$5" ]; then
        xdotool search --sync --name "Login" windowactivate --sync >/dev/null 2>&1 || true
        xdotool type --delay 50 "$5"
        xdotool key Tab
        xdotool type --delay 50 "demo"
        xdotool key Return
        sleep 2
        # Several granted roles: the list is offered with the first selected; OK takes it.
        xdotool key Return
        sleep "$3"
        import -window root "$4"
    fi
    # The embedded engine catches SIGTERM for its own shutdown; the pictures are taken, so end hard.
    kill -KILL $pid $wm 2>/dev/null || true
    wait 2>/dev/null || true
' "$build_dir/app/tallyhall" "$demo" "$out_abs" "$wait_seconds" "$main_abs" "${TH_LOGIN_USER:-}" "$@"
echo "$out_abs"
[ -z "${TH_LOGIN_USER:-}" ] || echo "$main_abs"
