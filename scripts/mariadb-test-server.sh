#!/usr/bin/env bash
# Runs a private MariaDB server for the tests: loopback only, its own data directory and port,
# a test database and a test user with a fresh random password.
# Usage: scripts/mariadb-test-server.sh start DIR   (writes DIR/env with the connection settings)
#        scripts/mariadb-test-server.sh stop DIR
set -euo pipefail
# mariadbd and mariadb-install-db live in /usr/sbin, which a normal user's PATH may not hold.
export PATH="$PATH:/usr/sbin:/usr/local/sbin"
cmd=$1
dir=$2

case "$cmd" in
start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    rm -rf "$dir/data"
    user=$(id -un)
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$user" \
        --auth-root-authentication-method=socket --auth-root-socket-user="$user" --skip-test-db \
        >"$dir/install.log" 2>&1
    # A free port is found by trying: the server fails fast when its port is taken.
    started=0
    for _ in 1 2 3 4 5 6 7 8; do
        port=$(shuf -i 20000-60000 -n 1)
        rm -f "$dir/mysqld.sock" "$dir/mysqld.pid"
        mariadbd --no-defaults --datadir="$dir/data" --user="$user" --bind-address=127.0.0.1 \
            --port="$port" --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" \
            --skip-name-resolve --log-error="$dir/error.log" --innodb-buffer-pool-size=64M \
            </dev/null >/dev/null 2>&1 &
        server=$!
        for _ in $(seq 1 300); do
            kill -0 "$server" 2>/dev/null || break
            if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -u"$user" ping >/dev/null 2>&1; then
                started=1
                break
            fi
            sleep 0.1
        done
        [ "$started" -eq 1 ] && break
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    done
    if [ "$started" -ne 1 ]; then
        echo "The private MariaDB server did not start; its log:" >&2
        cat "$dir/error.log" >&2 || true
        exit 1
    fi
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    # The server's administrator is the user who runs it, known by the socket's peer credentials.
    mariadb --no-defaults --socket="$dir/mysqld.sock" -u"$user" <<SQL
CREATE DATABASE zitest CHARACTER SET utf8mb4;
CREATE USER 'zitest'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER 'zitest'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'zitest'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'zitest'@'localhost';
SQL
    cat >"$dir/env" <<ENV
export ZI_TEST_MYSQL_HOST=127.0.0.1
export ZI_TEST_MYSQL_PORT=$port
export ZI_TEST_MYSQL_SOCKET=$dir/mysqld.sock
export ZI_TEST_MYSQL_DATABASE=zitest
export ZI_TEST_MYSQL_USER=zitest
export ZI_TEST_MYSQL_PASSWORD=$password
ENV
    echo "MariaDB test server on 127.0.0.1:$port"
    ;;
stop)
    if [ -f "$dir/mysqld.pid" ]; then
        pid=$(cat "$dir/mysqld.pid")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
