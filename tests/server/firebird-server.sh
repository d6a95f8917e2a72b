#!/usr/bin/env bash
# A private Firebird server for the tests: its own configuration, security
# database, lock and data folders under DIR, listening on 127.0.0.1:PORT only.
# No service manager and nothing system-wide is touched.
#   firebird-server.sh init   DIR PORT            make the instance; the SYSDBA password comes on stdin
#   firebird-server.sh create DIR DATABASE SQL... a price database made by the server's own tools
#                                                 (database/create-database.sh; its on-disk version is the server's)
#   firebird-server.sh start  DIR                 start it and wait until it listens
#   firebird-server.sh stop   DIR                 stop it and wait until it is gone
#   firebird-server.sh sql    DIR DATABASE        run SQL (UTF-8) through the running server as
#                                                 SYSDBA; stdin: the password line, then the SQL
# The server is the release's own: Firebird 3.0 on Debian 12, 4.0 on Debian 13
# (the newest installed), or FIREBIRD_SERVER_VERSION (3.0 on Debian 13 with
# firebird3.0-server installed). With FIREBIRD_SERVER_SYSTEM set to a folder
# holding another Debian release (scripts/release-system.sh; needs root) the
# server runs inside that system instead, DIR shared at the same path: a
# workstation of this release against the other release's server.
set -euo pipefail
cmd=${1:?}; root=${2:?}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_root=$(cd "$here/../.." && pwd)
# The server and its tools parse their configuration with the C library's
# case rules, which under a Turkish character type turn "i" into "İ".
export LC_ALL=C.UTF-8

if [[ -n ${FIREBIRD_SERVER_SYSTEM:-} ]]; then
  sys=$FIREBIRD_SERVER_SYSTEM
  mkdir -p "$root" "$sys$root"
  mountpoint -q "$sys$root" || mount --bind "$root" "$sys$root"
  # What the commands need from the source tree goes into DIR.
  mkdir -p "$root/tools/database" "$root/tools/tests/server" "$root/tools/sql"
  cp "$source_root"/database/*.sql "$source_root/database/create-database.sh" "$root/tools/database/"
  cp "$here/firebird-server.sh" "$root/tools/tests/server/"
  args=("$@")
  if [[ $cmd == create ]]; then
    for ((i = 3; i < ${#args[@]}; i++)); do
      cp "${args[i]}" "$root/tools/sql/$i-$(basename "${args[i]}")"
      args[i]=$root/tools/sql/$i-$(basename "${args[i]}")
    done
  fi
  status=0
  chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    FIREBIRD_SERVER_VERSION="${FIREBIRD_SERVER_VERSION:-}" FIREBIRD_SERVER_WATCH=$PPID \
    bash "$root/tools/tests/server/firebird-server.sh" "${args[@]}" || status=$?
  if [[ $cmd == stop ]]; then umount "$sys$root" 2>/dev/null || umount -l "$sys$root"; fi
  exit $status
fi

# The server's folder: Debian keeps each Firebird version's files in
# firebird/VERSION beside the client library.
# (awk reads all of ldconfig's list: a reader that stops early would end
# ldconfig with SIGPIPE, and pipefail this script.)
libdir=$(dirname "$(readlink -f "$(ldconfig -p | awk '/libfbclient\.so\.2 / && !found { print $NF; found = 1 }')")")
version=${FIREBIRD_SERVER_VERSION:-}
if [[ -z $version ]]; then
  for v in $(ls "$libdir/firebird" | sort -rV); do
    if [[ -x $libdir/firebird/$v/bin/firebird || ( $v == 3.0 && -x /usr/sbin/firebird ) ]]; then version=$v; break; fi
  done
fi
lib=$libdir/firebird/${version:?no Firebird server installed}
[[ -d $lib ]] || { echo "no Firebird $version in $libdir/firebird" >&2; exit 1; }
# Debian 13 runs each version's programs from /usr/lib/firebird/VERSION/bin
# (through wrappers that would set FIREBIRD back to the system's); Debian 12
# has Firebird 3.0's in /usr/sbin and /usr/bin.
if [[ -x /usr/lib/firebird/$version/bin/firebird ]]; then
  server=/usr/lib/firebird/$version/bin/firebird isql=/usr/lib/firebird/$version/bin/isql-fb
else
  server=/usr/sbin/firebird isql=isql-fb
fi
# What the server needs, named by the Debian package that brings it.
[[ -x $server || $cmd == create ]] ||
  { echo "firebird-server: no Firebird $version server ($server; Debian package firebird$version-server)" >&2; exit 1; }
command -v "$isql" >/dev/null ||
  { echo "firebird-server: no Firebird $version isql ($isql; Debian package firebird$version-utils)" >&2; exit 1; }
export FIREBIRD=$root FIREBIRD_LOCK=$root/lock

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
    for f in UDF firebird.msg plugins.conf; do if [[ -e $lib/$f ]]; then ln -sfn "$lib/$f" "$root/$f"; fi; done
    # The character sets must be a real copy (a linked folder is not found),
    # and so must the plugins: Firebird 4 refuses a plugin reached through a
    # link ("Actual module name does not match requested").
    cp "$lib/intl/libfbintl.so" "$lib/intl/fbintl.conf" "$root/intl/"
    rm -rf "$root/plugins"
    cp -r "$lib/plugins" "$root/plugins"
    printf 'security.db = %s/security.fdb\n' "$root" > "$root/databases.conf"
    # The engine of the server's version: Debian 13 runs Firebird 3.0's
    # programs on Firebird 4.0's client library, whose own default is Engine13.
    engine=$(basename "$(ls "$lib"/plugins/libEngine*.so | head -1)" .so)
    cat > "$root/firebird.conf" <<CONF
Providers = Remote,${engine#lib},Loopback
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $root/security.fdb
ServerMode = Super
AuthServer = Srp
UserManager = Srp
CONF
    echo "$port" > "$root/port"
    rm -f "$root/security.fdb"
    { printf "CREATE DATABASE '%s/security.fdb';\n" "$root"
      cat "/usr/share/firebird/$version/security.sql"
      printf "CREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "${password//\'/\'\'}"
    } | "$isql" -q -user SYSDBA >/dev/null
    echo "$version" > "$root/version"
    ;;
  create)
    db=${3:?}; shift 3
    # The tools of the server's version, without the instance's configuration.
    env -u FIREBIRD FIREBIRD_LOCK="$root/lock" FIREBIRD_VERSION="$version" \
      bash "$here/../../database/create-database.sh" --force "$db" "$@"
    ;;
  start)
    port=$(cat "$root/port")
    "$server" > "$root/server.log" 2>&1 &
    pid=$!
    echo $pid > "$root/server.pid"
    # Should the test die before it stops the server, the server goes too.
    test_pid=${FIREBIRD_SERVER_WATCH:-$PPID}
    ( while kill -0 "$test_pid" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 0.5; done
      kill -TERM "$pid" 2>/dev/null ) </dev/null >/dev/null 2>&1 &
    wait_port "$port" up || {
      tail -n 40 "$root/server.log" "$root/firebird.log" 2>/dev/null >&2
      echo "firebird-server: the Firebird $version server did not listen on 127.0.0.1:$port within 10 s" >&2
      exit 1
    }
    ;;
  stop)
    [[ -f $root/server.pid ]] || exit 0
    pid=$(cat "$root/server.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.025; done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$root/server.pid"
    ;;
  sql)
    db=${3:?}
    IFS= read -r password
    port=$(cat "$root/port")
    # Through the server (which holds the file): the instance's own client
    # configuration is not needed for a link.
    env -u FIREBIRD "$isql" -q -bail -ch UTF8 -user SYSDBA -password "$password" "127.0.0.1/$port:$db"
    ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
