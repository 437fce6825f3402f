#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Skips what is there.
# Optional groups named as arguments add what only a hand-run tool needs: "fuzz" (clang with
# libFuzzer, for scripts/fuzz.sh).
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache lld pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev libssl-dev
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
    libbenchmark-dev
    xvfb xauth imagemagick openbox
    libcurl4-openssl-dev libpcre2-dev
    poppler-utils fonts-dejavu-core fonts-symbola
    libxlsxwriter-dev libpam0g-dev
    xdg-utils xdotool
    zip unzip
    breeze-icon-theme libqt6svg6
    libgmime-3.0-dev python3-aiosmtpd
    libsane-dev libsane1 sane-utils qt6-webengine-dev
    libzip-dev
    libpodofo-dev
    lhasa zlib1g-dev
)
for group in "$@"; do
    case "$group" in
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        *) echo "install-deps.sh: unknown group $group" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
