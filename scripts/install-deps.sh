#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tarvelo need, and only when one
# is missing: a machine that has them all is left untouched and needs no network.
set -euo pipefail

PACKAGES=(
    # build
    g++ cmake make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # the platform plugin that shows windows on an X display (offscreen comes with Qt itself)
    qt6-qpa-plugins
    libsimpleini-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev poppler-utils
    # Firebird's server, tools and client library come from `scripts/firebird-server.sh up`, which
    # installs them so that the package cannot start a server of its own behind the script's back.
    # pkill, used to stop the server again
    procps
    # a window without a display, and screenshots of it
    xvfb xauth imagemagick
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root apt-get update
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
