#!/usr/bin/env bash
# A private Firebird 3 server on 127.0.0.1 for the `server` tests.
#   install  installs the server package (no service is left running)
#   start    starts a server with a generated SYSDBA password and prints `export` lines
#   stop     stops it and removes its folders (safe to call when nothing runs)
# Only the `export` lines go to stdout; everything else goes to stderr.
set -euo pipefail

tmp_root="$(dirname "$(mktemp -u)")"
state_file="$tmp_root/tallyhall-firebird-server.state"
fb_lib_root="/usr/lib/x86_64-linux-gnu/firebird/3.0"

log() { echo "firebird-server: $*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

find_fb_root() {
    local d
    for d in /usr/lib/*/firebird/3.0; do
        [ -d "$d/plugins" ] && { fb_lib_root="$d"; return; }
    done
}

server_binary() {
    local b
    for b in /usr/sbin/firebird /usr/sbin/fbserver "$fb_lib_root/bin/firebird"; do
        [ -x "$b" ] && { echo "$b"; return; }
    done
    return 1
}

security_db() {
    local f
    for f in /var/lib/firebird/3.0/system/security3.fdb "$fb_lib_root/security3.fdb"; do
        [ -f "$f" ] && { echo "$f"; return; }
    done
    return 1
}

cmd_install() {
    if dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed" \
        && server_binary >/dev/null; then
        log "firebird3.0-server is installed"
        return 0
    fi
    log "installing firebird3.0-server"
    export DEBIAN_FRONTEND=noninteractive
    # Without an init system the package's service start fails the install: a policy-rc.d
    # that forbids service starts keeps the package from trying (restored afterwards).
    local policy=/usr/sbin/policy-rc.d saved=""
    if [ -e "$policy" ]; then
        saved="$(mktemp)"
        as_root cp -p "$policy" "$saved"
    fi
    printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
    as_root chmod 755 "$policy"
    local rc=0
    {
        as_root apt-get update -qq || true
        as_root apt-get install -y -qq --no-install-recommends firebird3.0-server
    } >&2 || rc=$?
    if [ -n "$saved" ]; then
        as_root mv "$saved" "$policy"
    else
        as_root rm -f "$policy"
    fi
    if [ $rc -ne 0 ]; then
        # A failing service start in the maintainer scripts is tolerated: finish configuring.
        as_root dpkg --configure -a >&2 || true
    fi
    # Stop whatever server the package may have started anyway.
    if [ -x /etc/init.d/firebird3.0 ]; then
        as_root /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
    fi
    server_binary >/dev/null || { log "the server binary is missing after the install"; exit 1; }
    log "installed"
}

port_is_free() {
    ! (echo >"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pick_port() {
    local p
    for p in 3050 $(seq 3051 3099) $(shuf -i 20000-40000 -n 50); do
        port_is_free "$p" && { echo "$p"; return; }
    done
    log "no free port found"
    exit 1
}

cmd_start() {
    find_fb_root
    local binary secdb
    binary="$(server_binary)" || { log "no server binary: run '$0 install' first"; exit 1; }
    secdb="$(security_db)" || { log "no security database: run '$0 install' first"; exit 1; }
    if [ -f "$state_file" ]; then
        log "a server started by this script is still recorded: stopping it first"
        cmd_stop
    fi

    local work port password
    work="$(mktemp -d "$tmp_root/tallyhall-fbserver.XXXXXX")"
    port="$(pick_port)"
    password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"

    # The server gets its own root folder (configuration, lock files, databases) so that it
    # neither changes the system's configuration nor shares the default lock folder with
    # embedded engines running as another user.
    mkdir -p "$work/fbroot" "$work/lock" "$work/db"
    local entry
    for entry in "$fb_lib_root"/*; do
        case "$(basename "$entry")" in
            firebird.conf|databases.conf) ;;
            *) ln -s "$entry" "$work/fbroot/$(basename "$entry")" ;;
        esac
    done
    # Copy (not link) the security database: the password set here stays private to this run.
    cp "$secdb" "$work/security3.fdb"
    cat >"$work/fbroot/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $work/security3.fdb
UdfAccess = None
ServerMode = Super
CONF
    : >"$work/fbroot/databases.conf"

    # Set the SYSDBA password through the embedded engine on the private security database.
    local sql
    sql="$(mktemp)"
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$password" >"$sql"
    FIREBIRD="$work/fbroot" FIREBIRD_LOCK="$work/lock" \
        isql-fb -q -user SYSDBA -i "$sql" "$work/security3.fdb" >&2
    rm -f "$sql"

    chown -R firebird:firebird "$work"
    chmod 700 "$work"
    chmod 770 "$work/db"

    echo "WORK=$work" >"$state_file"
    echo "PORT=$port" >>"$state_file"

    log "starting $binary on 127.0.0.1/$port"
    local pidfile="$work/server.pid"
    if command -v runuser >/dev/null; then
        runuser -u firebird -- env FIREBIRD="$work/fbroot" FIREBIRD_LOCK="$work/lock" \
            FIREBIRD_TMP="$work/lock" sh -c "\"$binary\" >\"$work/server.log\" 2>&1 & echo \$! >\"$pidfile\""
    else
        su -s /bin/sh firebird -c "env FIREBIRD=\"$work/fbroot\" FIREBIRD_LOCK=\"$work/lock\" \
            FIREBIRD_TMP=\"$work/lock\" \"$binary\" >\"$work/server.log\" 2>&1 & echo \$! >\"$pidfile\""
    fi
    echo "PID=$(cat "$pidfile")" >>"$state_file"

    local i
    for i in $(seq 1 100); do
        if ! port_is_free "$port"; then
            break
        fi
        if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then
            log "the server exited:"
            cat "$work/server.log" >&2 || true
            cmd_stop
            exit 1
        fi
        sleep 0.1
    done
    port_is_free "$port" && { log "the server does not accept connections"; cmd_stop; exit 1; }

    # The database folder must be reachable by the server user; its parent is private.
    chmod 711 "$work"
    echo "export TH_TEST_SERVER=127.0.0.1/$port"
    echo "export TH_TEST_SERVER_USER=SYSDBA"
    echo "export TH_TEST_SERVER_PASSWORD=$password"
    echo "export TH_TEST_SERVER_DIR=$work/db"
    log "running (pid $(cat "$pidfile"))"
}

cmd_stop() {
    [ -f "$state_file" ] || { log "no server running"; return 0; }
    local WORK="" PID=""
    # shellcheck disable=SC1090
    . "$state_file"
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        kill "$PID" 2>/dev/null || true
        local i
        for i in $(seq 1 50); do
            kill -0 "$PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$PID" 2>/dev/null || true
    fi
    case "$WORK" in
        */tallyhall-fbserver.*) rm -rf "$WORK" ;;
    esac
    rm -f "$state_file"
    log "stopped"
}

case "${1:-}" in
    install) cmd_install ;;
    start) cmd_start ;;
    stop) cmd_stop ;;
    *) echo "usage: $0 install|start|stop" >&2; exit 2 ;;
esac
