#!/usr/bin/env bash
# Brings a Firebird 3 server up on this machine without systemd, and can take it down again.
#   firebird-server.sh up     install what is missing, configure, start when port 3050 is silent, wait
#   firebird-server.sh down   stop the server, but only if `up` started it
#   firebird-server.sh password   print the SYSDBA password (FIREBIRD_PASSWORD or the server's own)
#   firebird-server.sh data-dir   print the directory of the databases and the archive tables' files
#   firebird-server.sh log-files  print where the server's messages go
# Idempotent: running `up` twice leaves one server.
set -euo pipefail

FB_CONF=/etc/firebird/3.0/firebird.conf
FB_PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password
FB_SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
FB_SERVER_LOG=/var/log/firebird/firebird3.0.log
FB_DATA=${FIREBIRD_DATA_DIR:-/var/lib/firebird/3.0/data}
STATE_DIR=${FIREBIRD_STATE_DIR:-/var/tmp/tarvelo-firebird}
LOG_FILE=$STATE_DIR/server.log
STARTED_MARK=$STATE_DIR/started-by-us

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

password() {
    if [ -n "${FIREBIRD_PASSWORD:-}" ]; then printf '%s\n' "$FIREBIRD_PASSWORD"; return; fi
    local file=$FB_PASSWORD_FILE
    if [ -r "$file" ]; then
        stored_password "$file"
    elif [ "$(id -u)" -ne 0 ] && sudo -n cat "$file" 2>/dev/null | stored_password /dev/stdin | grep .; then
        # The file is root's; a user who has just given sudo its password for `up` reads it the same way,
        # and one who has not is not asked here (tests read the password without a terminal).
        :
    else
        echo "cannot read $file; set FIREBIRD_PASSWORD" >&2
        exit 1
    fi
}

# The file is shell syntax written by the package; read the one value without sourcing it.
stored_password() {
    sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$1" | head -n 1
}

install_packages() {
    local need=()
    for p in firebird3.0-server firebird3.0-utils firebird-dev libfbclient2 procps; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        as_root apt-get update
        # The package would start its own server through the init system, with apt's output as its
        # streams and no way for `down` to know it; this script starts the one server itself.
        local policy=/usr/sbin/policy-rc.d added_policy=no
        if [ ! -e "$policy" ]; then
            printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
            as_root chmod 0755 "$policy"
            added_policy=yes
        fi
        local status=0
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" || status=$?
        [ "$added_policy" = no ] || as_root rm -f "$policy"
        [ "$status" -eq 0 ] || exit "$status"
    fi
}

# Without a running server at install time the package sets no SYSDBA password (it says so and
# leaves SYSDBA.password out), and no remote login works. Give SYSDBA a random password then, the
# way the package itself does: in the security database, opened directly while no server runs, and
# in SYSDBA.password, readable by root only.
ensure_password() {
    [ -z "${FIREBIRD_PASSWORD:-}" ] || return 0
    if [ -n "$(as_root cat "$FB_PASSWORD_FILE" 2>/dev/null | stored_password /dev/stdin)" ]; then
        return 0
    fi
    if listening; then
        echo "no SYSDBA password in $FB_PASSWORD_FILE and a server is running; set FIREBIRD_PASSWORD" >&2
        exit 1
    fi
    local pw
    pw=$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 20 || true)
    # As the server's own user, so that the lock files this leaves behind stay usable by the server.
    printf "create or alter user sysdba password '%s';\ncommit;\n" "$pw" |
        as_root su -s /bin/sh firebird -c "exec isql-fb -q -bail -user SYSDBA $FB_SECURITY_DB" >/dev/null
    local tmp
    tmp=$(as_root mktemp "$FB_PASSWORD_FILE.XXXXXX")
    printf '# Password for firebird SYSDBA user, set by Tarvelo'"'"'s server set-up\n\nISC_USER=sysdba\nISC_PASSWORD="%s"\n' \
        "$pw" | as_root tee "$tmp" >/dev/null
    as_root chmod 0600 "$tmp"
    as_root mv -f "$tmp" "$FB_PASSWORD_FILE"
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
    launch_guardian </dev/null >>"$LOG_FILE" 2>&1 &
    echo started | as_root tee "$STARTED_MARK" >/dev/null
    for _ in $(seq 1 100); do
        listening && break
        sleep 0.2
    done
    listening || { echo "Firebird did not start; see $LOG_FILE" >&2; exit 1; }
}

launch_guardian() {
    # Any other descriptor the caller left open (a pipe of a CI runner, say) would stay open for as long
    # as the server runs; only the three standard streams go with it.
    local fd
    for fd in /proc/$BASHPID/fd/*; do
        fd=${fd##*/}
        if [ "$fd" -gt 2 ] 2>/dev/null; then eval "exec $fd>&-"; fi
    done
    if [ "$(id -u)" -eq 0 ]; then
        exec setsid su -s /bin/sh firebird -c "exec /usr/sbin/fbguard -forever"
    else
        exec sudo setsid su -s /bin/sh firebird -c "exec /usr/sbin/fbguard -forever"
    fi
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
    # The server closes its port at once but finishes its databases after; wait until it has gone.
    for _ in $(seq 1 150); do server_processes || break; sleep 0.2; done
    if server_processes; then
        echo "Firebird did not stop within 30 seconds; killing it" >&2
        as_root pkill -KILL -x fbguard 2>/dev/null || true
        as_root pkill -KILL -x firebird 2>/dev/null || true
    fi
    as_root rm -f "$STARTED_MARK"
}

server_processes() { as_root pgrep -x fbguard >/dev/null 2>&1 || as_root pgrep -x firebird >/dev/null 2>&1; }

case "${1:-up}" in
    up) install_packages; configure; ensure_password; start; wait_answering ;;
    down) stop ;;
    password) password ;;
    data-dir) echo "$FB_DATA" ;;
    log-files) echo "$LOG_FILE $FB_SERVER_LOG" ;;
    *) echo "usage: $0 up|down|password|data-dir|log-files" >&2; exit 2 ;;
esac
