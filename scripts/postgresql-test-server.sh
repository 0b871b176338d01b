#!/usr/bin/env bash
# Runs a private PostgreSQL server for the tests: loopback only, its own data directory and port,
# a test database and a password-protected test user with a fresh random password.
# PostgreSQL refuses to run as root: run by root, the server runs as the system user "postgres"
# (made by Debian's package), which then owns DIR.
# Usage: scripts/postgresql-test-server.sh start DIR   (writes DIR/env with the connection settings)
#        scripts/postgresql-test-server.sh stop DIR
set -euo pipefail
cmd=$1
dir=$2

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bindir" ] || { echo "PostgreSQL is not installed (postgresql-15)" >&2; exit 1; }

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

case "$cmd" in
start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    rm -rf "$dir/data" "$dir/env"
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    umask 077
    printf '%s\n' "$password" >"$dir/pwfile"
    [ "$(id -u)" -eq 0 ] && chown -R postgres "$dir"
    as_server "$bindir/initdb" -D "$dir/data" -U zitest --pwfile="$dir/pwfile" -A scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/pwfile"
    # A free port is found by trying: the server fails fast when its port is taken.
    started=0
    for _ in 1 2 3 4 5 6 7 8; do
        port=$(shuf -i 20000-60000 -n 1)
        if as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
            -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories='$dir' -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
            start >/dev/null 2>&1; then
            started=1
            break
        fi
    done
    if [ "$started" -ne 1 ]; then
        echo "The private PostgreSQL server did not start; its log:" >&2
        cat "$dir/server.log" >&2 || true
        exit 1
    fi
    PGPASSWORD=$password "$bindir/psql" -X -q -h 127.0.0.1 -p "$port" -U zitest -d postgres \
        -c "CREATE DATABASE zitest" >/dev/null
    cat >"$dir/env" <<ENV
export ZI_TEST_PSQL_HOST=127.0.0.1
export ZI_TEST_PSQL_PORT=$port
export ZI_TEST_PSQL_DATABASE=zitest
export ZI_TEST_PSQL_USER=zitest
export ZI_TEST_PSQL_PASSWORD=$password
export ZI_TEST_PSQL_BINDIR=$bindir
ENV
    [ "$(id -u)" -eq 0 ] && chmod 644 "$dir/env"
    echo "PostgreSQL test server on 127.0.0.1:$port"
    ;;
stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
    fi
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
