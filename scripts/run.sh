#!/usr/bin/env bash
# Sets Tarvelo up on this machine and starts it on a demo database of the local Firebird server:
# installs what is missing, brings the server up, builds into build/, writes build/bin/settings.ini
# (once), creates and fills the demo database (once), then starts the main window.
# The server stays up afterwards; `bash scripts/firebird-server.sh down` stops it.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR=build
BIN_DIR=$BUILD_DIR/bin
APP=$BIN_DIR/tarvelo
SETTINGS=$BIN_DIR/settings.ini

DEMO_IP=127.0.0.1
DEMO_NAME_ZP=tarvelo-demo-zp.dat
DEMO_NAME_GARANT=tarvelo-demo-garant.dat

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

bash scripts/install-deps.sh
bash scripts/firebird-server.sh up

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The program and what it loads (print modules, data files); the tests are scripts/test.sh's business.
targets=()
[ ! -f src/app/main.cpp ] || targets=(--target tarvelo)
cmake --build "$BUILD_DIR" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"

DATA_DIR=$(bash scripts/firebird-server.sh data-dir)
DEMO_FILE=$DATA_DIR/tarvelo-demo.fdb
# Every isql-fb call below logs in through the environment: a password on a command line is
# visible to every user of the machine.
ISC_USER=SYSDBA
ISC_PASSWORD=$(bash scripts/firebird-server.sh password)
export ISC_USER ISC_PASSWORD

# One value of an INI file, section and key matched without regard to case; empty when absent.
ini_value() {
    local file=$1 section=$2 key=$3
    tr -d '\r' <"$file" | awk -v s="$section" -v k="$key" '
        /^[[:space:]]*\[/ { line = $0; gsub(/^[[:space:]]*\[|\][[:space:]]*$/, "", line)
                            in_section = (tolower(line) == tolower(s)); next }
        in_section {
            eq = index($0, "="); if (eq == 0) next
            name = substr($0, 1, eq - 1); gsub(/^[[:space:]]+|[[:space:]]+$/, "", name)
            if (tolower(name) == tolower(k)) { print substr($0, eq + 1); exit }
        }'
}

write_settings() {
    mkdir -p "$BIN_DIR"
    local tmp
    tmp=$(umask 077 && mktemp "$SETTINGS.XXXXXX")
    # The system's own file: Windows-1251, CR LF, one blank line between sections, in the order the
    # program writes its sections.
    {
        printf '[BASE]\n'
        printf 'IP=%s\n' "$DEMO_IP"
        printf 'FILE=%s\n' "$DEMO_FILE"
        printf 'User=%s\n' "$ISC_USER"
        printf 'Password=%s\n' "$ISC_PASSWORD"
        printf 'Protocol=TCP\n'
        printf '\n[ARCHIV]\n'
        printf 'IP=%s\n' "$DEMO_IP"
        printf 'FILE=\n'
        printf 'Enable=0\n'
        printf 'DateLastScan=\n'
        printf 'DateInterval=99999\n'
        printf 'User=%s\n' "$ISC_USER"
        printf 'Password=%s\n' "$ISC_PASSWORD"
        printf 'Protocol=TCP\n'
        printf 'NameTableZP=%s\n' "$DEMO_NAME_ZP"
        printf 'NameTableGarant=%s\n' "$DEMO_NAME_GARANT"
        printf '\n[TABLE]\n'
        printf 'RefreshAutoTable=0\n'
        printf 'OldSerial=0\n'
    } | iconv -f UTF-8 -t WINDOWS-1251 | sed 's/$/\r/' >"$tmp"
    chmod 0600 "$tmp"
    mv -f "$tmp" "$SETTINGS"
}

isql() { isql-fb -q -bail -ch UTF8 "$@"; }

# Runs a "#"-terminated script (the form the settings page runs) on the demo database.
run_script() {
    { printf 'SET TERM # ;\n'; cat "$1"; printf '\nCOMMIT#\n'; } | isql "$DEMO_IP:$DEMO_FILE"
}

has_archive_tables() {
    local out
    out=$(printf "SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME IN ('ARCHIVZAKUPPROD', 'ARCHIVGARANT');\n" |
          isql "$DEMO_IP:$DEMO_FILE" 2>/dev/null) || return 1
    [ "$(echo "$out" | tr -d '[:space:]' | grep -o '[0-9]*$')" = 2 ]
}

remove_demo_files() {
    printf 'DROP DATABASE;\n' | isql "$DEMO_IP:$DEMO_FILE" >/dev/null 2>&1 || as_root rm -f "$DEMO_FILE"
    local name
    for name in "$name_zp" "$name_garant"; do
        # A bare name is kept by the server in its data directory; anything else is not ours to delete.
        case "$name" in */*|"") ;; *) as_root rm -f "$DATA_DIR/$name" ;; esac
    done
}

create_demo_database() {
    remove_demo_files
    if [ -x "$APP" ]; then
        echo "Creating the demo database and its archive tables with '$APP -c'"
        QT_QPA_PLATFORM=offscreen timeout 120 "$APP" -c || echo "'$APP -c' ended with status $?" >&2
    else
        # Until the program itself is built, the same statements through isql-fb (src/db/ArchiveTables.h).
        echo "Creating the demo database and its archive tables with isql-fb ($APP is not built yet)"
        printf "CREATE DATABASE '%s' DEFAULT CHARACTER SET WIN1251;\n" "$DEMO_IP:$DEMO_FILE" | isql
        {
            printf "CREATE TABLE ArchivZakupProd EXTERNAL '%s' (nomer int, serial varchar(128), Ngarant int, DateZakup date, DateProd date, NomModel int, NomKl int, SrokGarant int, DateOutPostav date, NomPostav int);\n" "$name_zp"
            printf "CREATE TABLE ArchivGarant EXTERNAL '%s' (nomer int, DateIn date, DateWork date, DateOutKl date, NTalona int, NomZakupProd int, DateOutFirma date, Fname char(128));\n" "$name_garant"
            printf 'COMMIT;\n'
        } | isql "$DEMO_IP:$DEMO_FILE"
    fi
    if ! has_archive_tables; then
        echo "The demo database or its archive tables were not created; see $BIN_DIR/run.log" >&2
        return 1
    fi
    echo "Loading sql/tarvelo.sql"
    run_script sql/tarvelo.sql
    echo "Loading the demo data (scripts/demo-data.sql)"
    run_script scripts/demo-data.sql
}

if [ ! -e "$SETTINGS" ]; then
    write_settings
    echo "Wrote $SETTINGS (owner-only: it holds the database password)"
fi

base_ip=$(ini_value "$SETTINGS" BASE IP)
base_file=$(ini_value "$SETTINGS" BASE FILE)
name_zp=$(ini_value "$SETTINGS" ARCHIV NameTableZP)
name_garant=$(ini_value "$SETTINGS" ARCHIV NameTableGarant)
name_zp=${name_zp:-ArchivZakupProd.dat}
name_garant=${name_garant:-ArchivGarant.dat}

if [ "$base_ip" != "$DEMO_IP" ] || [ "$base_file" != "$DEMO_FILE" ]; then
    echo "$SETTINGS points at another database ($base_ip:$base_file); the demo database is left alone"
elif ! as_root test -e "$DEMO_FILE"; then
    created=no
    trap '[ "$created" = yes ] || { echo "Setting up the demo database failed; removing it so that the next run starts again" >&2; remove_demo_files; }' EXIT
    create_demo_database
    created=yes
    trap - EXIT
    echo "Demo database ready: $DEMO_IP:$DEMO_FILE"
else
    echo "Using the demo database $DEMO_IP:$DEMO_FILE"
fi

if [ ! -x "$APP" ]; then
    echo "$APP is not built yet: the main window is not part of this tree so far. Nothing to start."
    exit 0
fi

echo "settings.ini and run.log: $BIN_DIR/"
if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY: starting Tarvelo on a virtual X display (xvfb-run -a); it is not visible on screen"
    exec xvfb-run -a "$APP"
fi
exec "$APP"
