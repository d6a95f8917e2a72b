#!/usr/bin/env bash
# Makes packaging/screenshot.png, the picture the AppStream metadata shows:
# the built program on a fresh demo database under a private X server with a
# window manager, after the worked example's barcode has been typed in.
# Needs bash scripts/build.sh first; run again when the main window changes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p -m 0700 "$work/runtime"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 DBUS_SESSION_BUS_ADDRESS=disabled:
# A lock folder of its own: the system one is shared with every embedded
# user on the machine.
mkdir -p -m 0700 "$work/lock"
export FIREBIRD_LOCK=$work/lock
"$root/database/create-database.sh" "$XDG_DATA_HOME/Sarkova/Tervalin/KORV_TERVALIN.FDB" "$root/database/demo_data.sql" >/dev/null
"$root/tests/desktop/desktop-session.sh" bash -c '
  set -e
  "$1" & app=$!
  for _ in $(seq 100); do wid=$(xdotool search --onlyvisible --name "Tervalin" 2>/dev/null | head -1); [[ -n $wid ]] && break; sleep 0.1; done
  [[ -n $wid ]] || { echo "no window" >&2; exit 1; }
  xdotool windowactivate --sync "$wid"
  xdotool type --delay 20 8699514010026
  xdotool key Return
  sleep 2
  import -window "$wid" "$2"
  kill $app' screenshot "$build/price_check/Tervalin" "$root/packaging/screenshot.png"
[[ -s $root/packaging/screenshot.png ]] || { echo "no screenshot made" >&2; exit 1; }
echo "$root/packaging/screenshot.png"
