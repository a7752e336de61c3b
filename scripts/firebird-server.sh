#!/usr/bin/env bash
# Brings a Firebird 3 server up on this machine without systemd, and can take it down again.
#   firebird-server.sh up     install what is missing, configure, start when port 3050 is silent, wait
#   firebird-server.sh down   stop the server, but only if `up` started it
#   firebird-server.sh password   print the SYSDBA password (FIREBIRD_PASSWORD or the server's own)
# Idempotent: running `up` twice leaves one server.
set -euo pipefail

FB_CONF=/etc/firebird/3.0/firebird.conf
FB_DATA=${FIREBIRD_DATA_DIR:-/var/lib/firebird/3.0/data}
STATE_DIR=${FIREBIRD_STATE_DIR:-/var/tmp/tarvelo-firebird}
LOG_FILE=$STATE_DIR/server.log
STARTED_MARK=$STATE_DIR/started-by-us

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

password() {
    if [ -n "${FIREBIRD_PASSWORD:-}" ]; then printf '%s\n' "$FIREBIRD_PASSWORD"; return; fi
    local file=/etc/firebird/3.0/SYSDBA.password
    [ -r "$file" ] || { echo "cannot read $file; set FIREBIRD_PASSWORD" >&2; exit 1; }
    # The file is shell syntax written by the package; read the one value without sourcing it.
    sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$file" | head -n 1
}

install_packages() {
    local need=()
    for p in firebird3.0-server firebird3.0-utils firebird-dev libfbclient2; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
    fi
}

configure() {
    as_root install -d -o firebird -g firebird -m 0770 "$FB_DATA"
    # External tables (the archive) are only usable from a directory the server is told to trust.
    local line="ExternalFileAccess = Restrict $FB_DATA"
    if ! grep -qxF "$line" "$FB_CONF"; then
        as_root sed -i '/^[[:space:]]*ExternalFileAccess[[:space:]]*=/d' "$FB_CONF"
        echo "$line" | as_root tee -a "$FB_CONF" >/dev/null
        if listening; then
            echo "firebird.conf changed; restart the running server for external tables to work" >&2
        fi
    fi
}

start() {
    if listening; then return; fi
    as_root install -d -m 0755 "$STATE_DIR"
    as_root touch "$LOG_FILE"
    # The guardian keeps the server alive; its streams go to a log so that nothing holds a caller's output open.
    as_root setsid su -s /bin/sh firebird -c "exec /usr/sbin/fbguard -forever" </dev/null >>"$LOG_FILE" 2>&1 &
    echo started | as_root tee "$STARTED_MARK" >/dev/null
    for _ in $(seq 1 100); do
        listening && break
        sleep 0.2
    done
    listening || { echo "Firebird did not start; see $LOG_FILE" >&2; exit 1; }
}

wait_answering() {
    local pw; pw=$(password)
    for _ in $(seq 1 50); do
        if ISC_USER=SYSDBA ISC_PASSWORD="$pw" timeout 10 isql-fb -q -z </dev/null >/dev/null 2>&1 \
           && echo 'quit;' | ISC_USER=SYSDBA ISC_PASSWORD="$pw" timeout 10 isql-fb -q \
                "127.0.0.1:employee" >/dev/null 2>&1; then
            return
        fi
        # No sample database is a normal state here: a refused login or a missing file still means the server answers.
        out=$(echo 'quit;' | ISC_USER=SYSDBA ISC_PASSWORD="$pw" timeout 10 isql-fb -q \
              "127.0.0.1:/nonexistent/probe.fdb" 2>&1 || true)
        case "$out" in
            *"No such file"*|*"I/O error"*|*"not find"*|*"Error while trying to open"*) return ;;
        esac
        sleep 0.2
    done
    echo "Firebird does not answer on 127.0.0.1:3050" >&2
    exit 1
}

stop() {
    [ -f "$STARTED_MARK" ] || return 0
    as_root pkill -TERM -x fbguard 2>/dev/null || true
    as_root pkill -TERM -x firebird 2>/dev/null || true
    for _ in $(seq 1 50); do listening || break; sleep 0.2; done
    as_root rm -f "$STARTED_MARK"
}

case "${1:-up}" in
    up) install_packages; configure; start; wait_answering ;;
    down) stop ;;
    password) password ;;
    data-dir) echo "$FB_DATA" ;;
    *) echo "usage: $0 up|down|password|data-dir" >&2; exit 2 ;;
esac
