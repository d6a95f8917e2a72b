#!/usr/bin/env bash
# A private Firebird 3 server for the tests: its own configuration, security
# database, lock and data folders under DIR, listening on 127.0.0.1:PORT only.
# No service manager and nothing system-wide is touched.
#   firebird-server.sh init  DIR PORT      make the instance; the SYSDBA password comes on stdin
#   firebird-server.sh start DIR           start it and wait until it listens
#   firebird-server.sh stop  DIR           stop it and wait until it is gone
set -euo pipefail
cmd=${1:?}; root=${2:?}
lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
[[ -d $lib ]] || lib=$(dirname "$(readlink -f /usr/sbin/firebird)")/../lib/firebird/3.0
export FIREBIRD=$root FIREBIRD_LOCK=$root/lock
# The server and its tools parse their configuration with the C library's
# case rules, which under a Turkish character type turn "i" into "İ".
export LC_ALL=C.UTF-8

wait_port() { # wait_port PORT up|down
  for _ in $(seq 400); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then [[ $2 == up ]] && return 0
    else [[ $2 == down ]] && return 0; fi
    sleep 0.025
  done
  return 1
}

case "$cmd" in
  init)
    port=${3:?}
    IFS= read -r password
    mkdir -p "$root/lock" "$root/data" "$root/intl"
    for f in plugins UDF firebird.msg plugins.conf; do ln -sfn "$lib/$f" "$root/$f"; done
    # The character sets must be a real copy: a linked folder is not found.
    cp "$lib/intl/libfbintl.so" "$lib/intl/fbintl.conf" "$root/intl/"
    printf 'security.db = %s/security3.fdb\n' "$root" > "$root/databases.conf"
    cat > "$root/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $root/security3.fdb
ServerMode = Super
AuthServer = Srp
UserManager = Srp
CONF
    echo "$port" > "$root/port"
    rm -f "$root/security3.fdb"
    { printf "CREATE DATABASE '%s/security3.fdb';\n" "$root"
      cat /usr/share/firebird/3.0/security.sql
      printf "CREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "${password//\'/\'\'}"
    } | isql-fb -q -user SYSDBA >/dev/null
    ;;
  start)
    port=$(cat "$root/port")
    /usr/sbin/firebird > "$root/server.log" 2>&1 &
    pid=$!
    echo $pid > "$root/server.pid"
    # Should the test die before it stops the server, the server goes too.
    test_pid=$PPID
    ( while kill -0 "$test_pid" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 0.5; done
      kill -TERM "$pid" 2>/dev/null ) </dev/null >/dev/null 2>&1 &
    wait_port "$port" up || { echo "firebird did not start; see $root/server.log" >&2; exit 1; }
    ;;
  stop)
    [[ -f $root/server.pid ]] || exit 0
    pid=$(cat "$root/server.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.025; done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$root/server.pid"
    ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
