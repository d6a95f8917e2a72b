#!/usr/bin/env bash
# Makes the pictures of the programs from the built programs, on a fresh demo
# database under a private X server with a window manager
# (tests/desktop/desktop-session.sh), in the Turkish locale:
#   make-screenshot.sh           packaging/screenshot.png, the picture the
#                                AppStream metadata shows: the main window
#                                after the worked example's barcode was typed
#   make-screenshot.sh --guide   the pictures of the user's guide and the
#                                README, in docs/images/:
#                                  ana-pencere.png  the main window after a scan
#                                  urun-adi.png     a name typed, its list open
#                                  uyari.png        the box of an unknown barcode
#                                  onizleme.png     the report's preview (F10)
#                                  pimbaro.png      Pimbaro's window
# Needs bash scripts/build.sh first (BUILD_DIR names another build folder);
# run again when a window changes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
guide=0
case ${1:-} in
  "") ;;
  --guide) guide=1 ;;
  *) echo "usage: make-screenshot.sh [--guide]" >&2; exit 2 ;;
esac
tervalin=$build/price_check/Tervalin
pimbaro=$build/disc/Pimbaro
[[ -x $tervalin ]] || { echo "no $tervalin: run scripts/build.sh first" >&2; exit 1; }
[[ $guide == 0 || -x $pimbaro ]] || { echo "no $pimbaro: run scripts/build.sh first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p -m 0700 "$work/runtime"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 DBUS_SESSION_BUS_ADDRESS=disabled:
# No print system: the preview's buttons do not depend on the machine's printers.
export CUPS_SERVER=$work/runtime/no-print-system
# A lock folder of its own: the system one is shared with every embedded
# user on the machine.
mkdir -p -m 0700 "$work/lock"
export FIREBIRD_LOCK=$work/lock
"$root/database/create-database.sh" "$XDG_DATA_HOME/Sarkova/Tervalin/KORV_TERVALIN.FDB" "$root/database/demo_data.sql" >/dev/null

if [[ $guide == 0 ]]; then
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
    kill $app' screenshot "$tervalin" "$root/packaging/screenshot.png"
  [[ -s $root/packaging/screenshot.png ]] || { echo "no screenshot made" >&2; exit 1; }
  echo "$root/packaging/screenshot.png"
  exit 0
fi

images=$root/docs/images
mkdir -p "$images"
# What runs on the private desktop: each picture is the screen cut to the
# window's frame, as the user sees it (title bar included).
cat > "$work/guide.sh" <<'GUIDE'
set -euo pipefail
tervalin=$1 pimbaro=$2 images=$3
# window NAME: the id of the visible window whose title is NAME, once it is there.
window() {
  local wid=
  for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [[ -n $wid ]] && { echo "$wid"; return 0; }
    sleep 0.1
  done
  echo "no window \"$1\"" >&2
  return 1
}
# gone NAME: waits until no visible window has the title NAME.
gone() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "window \"$1\" stays" >&2
  return 1
}
# picture WID FILE [HEIGHT]: the screen inside the window's frame (its top
# HEIGHT pixels when given).
picture() {
  local frame=$1 parent
  # The window manager's frame is the top-level ancestor below the root.
  while parent=$(xwininfo -children -id "$frame" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
        [[ -n $parent && $(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p') != "$parent" ]]; do
    frame=$parent
  done
  eval "$(xwininfo -id "$frame" | awk -F: '
    /Absolute upper-left X/ { print "x=" $2 } /Absolute upper-left Y/ { print "y=" $2 }
    /Width/ { print "w=" $2 } /Height/ { print "h=" $2 }' | tr -d ' ')"
  [[ -n ${3:-} ]] && (( h > $3 )) && h=$3
  # A moment for the last paint to reach the screen.
  sleep 0.5
  import -window root -crop "${w}x$h+$x+$y" +repage "$2"
  echo "$2"
}
# scan CODE: the barcode typed as a scanner types it.
scan() {
  xdotool key F6
  xdotool type --delay 15 "$1"
  xdotool key Return
}

"$tervalin" & app=$!
main=$(window "Tervalin Fiyat Kontrolü")
xdotool windowactivate --sync "$main"
# The list of every product is read behind the window; the first scan waits
# for nothing, but the name list below needs it.
sleep 1
scan 8699514010026
sleep 1.5
picture "$main" "$images/ana-pencere.png"

# A name typed into the product field (where Enter left the focus, its text
# selected), slower than a scanner types; Esc closes the list.
xdotool type --delay 250 tor
sleep 1
picture "$main" "$images/urun-adi.png"
xdotool key Escape
sleep 0.3

scan 8699514010026
sleep 1
scan 8690000010012
box=$(window "Uyarı")
picture "$main" "$images/uyari.png"
xdotool windowactivate --sync "$box" key Return
gone "Uyarı"
xdotool windowactivate --sync "$main"

xdotool key F10
preview=$(window "Önİzleme")
sleep 1.5
# The page's top: the toolbar and the rows.
picture "$preview" "$images/onizleme.png" 420
xdotool windowactivate --sync "$preview" key Escape
gone "Önİzleme"
kill "$app"; wait "$app" 2>/dev/null || true

"$pimbaro" & launcher=$!
launch=$(window "Sarkova Dorvanel Programı-Pimbaro")
# The pointer away from the pictures, which light up under it.
xdotool mousemove 0 0
sleep 1
picture "$launch" "$images/pimbaro.png"
kill "$launcher"; wait "$launcher" 2>/dev/null || true
GUIDE
"$root/tests/desktop/desktop-session.sh" bash "$work/guide.sh" "$tervalin" "$pimbaro" "$images"
for f in ana-pencere urun-adi uyari onizleme pimbaro; do
  [[ -s $images/$f.png ]] || { echo "no $images/$f.png made" >&2; exit 1; }
done
