#!/usr/bin/env bash
# A private, throw-away PostgreSQL 15 server for the tests.
#   scripts/pg-test-server.sh start DIR   a fresh cluster in DIR/data, started
#   scripts/pg-test-server.sh stop DIR    stopped and its data removed (safe to call twice)
#
# The server listens on 127.0.0.1 only, on a free port other than 5432 (the port of Debian's own
# cluster), and on a unix socket in DIR (none when DIR's path is too long for a socket name). It
# runs with fsync off: it holds nothing worth keeping, and every start begins with a new cluster,
# so that databases left by a crashed test never reach the next run. A server left running in DIR
# by an earlier run (even with its postmaster killed) is stopped first.
#
# Roles:
#   tavorin  superuser, trusted on 127.0.0.1 and on the socket (no password: while the server
#            runs, any local user may connect as it, which is fine for a server of test data)
#   office   plain role with the password 'office-secret', which it must give (scram-sha-256);
#            a test can so prove that a program takes a password from a pgpass file
#
# Files written after a successful start:
#   DIR/uri         postgresql://tavorin@127.0.0.1:PORT/postgres
#   DIR/port        PORT
#   DIR/server.log  the server's log (kept after stop)
#
# initdb and the server refuse to run as root: as root, they run as the system user `postgres`
# (made when it is missing), which then owns DIR.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
command=$1
if [ "$command" = stop ] && [ ! -d "$2" ]; then exit 0; fi
mkdir -p "$2"
dir=$(cd "$2" && pwd -P)
data=$dir/data
bin=${TAVORIN_PG_BIN:-/usr/lib/postgresql/15/bin}
superuser=tavorin
fail() { echo "pg-test-server: $*" >&2; exit 1; }

# The caller's libpq settings (PGHOST, PGUSER, PGPASSFILE ...) must not steer psql here.
while read -r name; do unset "$name"; done < <(compgen -e | grep '^PG' || true)

owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    if ! id "$owner" >/dev/null 2>&1; then
        useradd --system --user-group --home-dir /var/lib/postgresql --no-create-home \
            --shell /usr/sbin/nologin "$owner" || fail "cannot create the user $owner"
    fi
fi
as_owner() {
    if [ "$(id -u)" -ne 0 ]; then
        "$@"
    elif command -v setpriv >/dev/null; then
        setpriv --reuid="$owner" --regid="$owner" --init-groups -- "$@"
    else
        runuser -u "$owner" -- "$@"
    fi
}

# Processes of the cluster in DIR/data, whoever started them: the postmaster and its children
# all work in the data folder.
cluster_processes() {
    local p cwd
    find /proc/[0-9]*/cwd -maxdepth 0 -printf '%h %l\n' 2>/dev/null | while read -r p cwd; do
        [ "$cwd" = "$data" ] && echo "${p#/proc/}"
    done
    return 0
}

stop_server() {
    rm -f "$dir/uri" "$dir/port"
    if [ -f "$data/postmaster.pid" ] && [ -n "$(cluster_processes)" ]; then
        (cd "$dir" && as_owner "$bin/pg_ctl" stop -D "$data" -m fast -w -t 30 -s) || true
    fi
    # After a killed postmaster its children stay until they notice; they go first, then by force.
    local pids i
    for i in $(seq 100); do
        pids=$(cluster_processes)
        [ -z "$pids" ] && break
        if [ "$i" -eq 50 ]; then kill -9 $pids 2>/dev/null || true; fi
        sleep 0.1
    done
    [ -z "$pids" ] || fail "processes of the old server in $data do not end: $pids"
    rm -rf "$data"
    rm -f "$dir"/.s.PGSQL.*
}

start_server() {
    [ -x "$bin/initdb" ] || fail "no PostgreSQL 15 in $bin (Debian: apt-get install postgresql-15)"
    stop_server
    rm -f "$dir/server.log" "$dir/initdb.log"
    [ "$(id -u)" -eq 0 ] && chown "$owner:" "$dir"
    as_owner test -w "$dir" -a -x "$dir" ||
        fail "the user $owner cannot write $dir (every folder above it must be searchable)"
    cd "$dir"
    as_owner "$bin/initdb" -D "$data" -U "$superuser" -E UTF8 --locale=C.UTF-8 --no-sync \
        --auth=trust >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; fail "initdb failed"; }

    # A socket name has room for about 107 bytes.
    local socket_dir=$dir
    [ ${#dir} -gt 90 ] && socket_dir=
    as_owner tee "$data/pg_hba.conf" >/dev/null <<EOF
# TYPE  DATABASE  USER      ADDRESS        METHOD
local   all       $superuser                 trust
local   all       all                      scram-sha-256
host    all       $superuser  127.0.0.1/32   trust
host    all       all       127.0.0.1/32   scram-sha-256
EOF
    as_owner tee -a "$data/postgresql.conf" >/dev/null <<EOF

# The private test server of Tavorin's tests
listen_addresses = '127.0.0.1'
unix_socket_directories = '$socket_dir'
max_connections = 300
shared_buffers = 32MB
fsync = off
synchronous_commit = off
full_page_writes = off
wal_level = minimal
max_wal_senders = 0
password_encryption = 'scram-sha-256'
include 'port.conf'
EOF

    # A port free now may be taken by the time the server binds it (other servers start beside
    # this one): the server's own bind decides, and a lost race tries another port.
    local port= attempt offset
    for attempt in $(seq 20); do
        port=$(shuf -i 20000-60999 -n 1)
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
        echo "port = $port" | as_owner tee "$data/port.conf" >/dev/null
        offset=$(stat -c %s "$dir/server.log" 2>/dev/null || echo 0)
        if as_owner "$bin/pg_ctl" start -D "$data" -l "$dir/server.log" -w -t 60 -s >/dev/null 2>&1; then
            break
        fi
        if tail -c +$((offset + 1)) "$dir/server.log" |
            grep -qE 'could not bind|Address already in use|could not create any TCP/IP sockets'; then
            port=
            continue
        fi
        tail -20 "$dir/server.log" >&2
        fail "the server did not start"
    done
    [ -n "$port" ] || fail "no free port found in 20 attempts"

    "$bin/psql" -X -q -h 127.0.0.1 -p "$port" -U "$superuser" -d postgres -v ON_ERROR_STOP=1 \
        -c "CREATE ROLE office LOGIN PASSWORD 'office-secret'" >/dev/null ||
        fail "cannot create the role office"
    echo "$port" >"$dir/port.new" && mv "$dir/port.new" "$dir/port"
    echo "postgresql://$superuser@127.0.0.1:$port/postgres" >"$dir/uri.new" && mv "$dir/uri.new" "$dir/uri"
    echo "pg-test-server: PostgreSQL $("$bin/postgres" -V | awk '{print $3}') on 127.0.0.1:$port, data in $data"
}

case "$command" in
    start) start_server ;;
    stop) stop_server ;;
    *) usage ;;
esac
