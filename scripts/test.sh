#!/usr/bin/env bash
# Runs the whole test suite on this machine: installs what is missing, brings the Firebird server up,
# builds into build/ and runs every test there. The server is stopped again at the end when this run
# was the one that started it. The result is ctest's.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR=build

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

# A server that was already answering belongs to someone else (another session, a developer's
# desktop); only one that this run brought up is taken down again.
server_was_running=no
listening && server_was_running=yes

finish() {
    local status=$?
    trap - EXIT
    if [ "$status" -ne 0 ]; then
        echo "scripts/test.sh failed (status $status). Firebird server logs: $(bash scripts/firebird-server.sh log-files)" >&2
    fi
    if [ "$server_was_running" = no ]; then
        bash scripts/firebird-server.sh down || echo "Could not stop the Firebird server" >&2
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bash scripts/install-deps.sh
bash scripts/firebird-server.sh up

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure
