#!/usr/bin/env bash
# wayland-session.sh COMMAND [ARG...]
# Runs COMMAND on a private Wayland desktop with Xwayland beside it, as on a
# user's GNOME desktop: sway on a headless output, WAYLAND_DISPLAY (a full
# path), DISPLAY (its Xwayland) and SWAYSOCK (for swaymsg) set. sway refuses
# to run as root; run by root it runs as "nobody", and Xwayland lets root's
# clients in. Exits 77 (skipped) when the compositor cannot start; everything
# stops when the command ends, and the command's exit status is returned.
set -uo pipefail

skip() { echo "wayland-session: $*: the Wayland test is skipped" >&2; exit 77; }
command -v sway >/dev/null || skip "sway is not installed (Debian package sway)"
command -v xhost >/dev/null || skip "xhost is not installed (Debian package x11-xserver-utils)"

work=$(mktemp -d)
chmod 755 "$work"
runtime=$work/runtime
mkdir -m 700 "$runtime"
as_user=()
if [[ $(id -u) == 0 ]]; then
  chown 65534:65534 "$runtime"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
client=$(id -un)
sway_pid=
keyboard_pid=
cleanup() {
  [[ -n $keyboard_pid ]] && kill "$keyboard_pid" 2>/dev/null
  [[ -n $sway_pid ]] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

cat >"$work/config" <<CONFIG
xwayland enable
output HEADLESS-1 resolution 1280x1024 position 0 0
focus_on_window_activation focus
exec sh -c 'xhost +si:localuser:$client >"\$XDG_RUNTIME_DIR/xhost.log" 2>&1 && echo "\$WAYLAND_DISPLAY \$DISPLAY \$SWAYSOCK" >"\$XDG_RUNTIME_DIR/session.tmp" && mv "\$XDG_RUNTIME_DIR/session.tmp" "\$XDG_RUNTIME_DIR/session"'
CONFIG

env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman "${as_user[@]}" sway -c "$work/config" >"$work/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 2000); do
  [[ -s $runtime/session ]] && break
  kill -0 "$sway_pid" 2>/dev/null || { grep -v DEBUG "$work/sway.log" >&2; sway_pid=; skip "sway did not start"; }
  sleep 0.01
done
[[ -s $runtime/session ]] || { grep -v DEBUG "$work/sway.log" >&2; cat "$runtime/xhost.log" >&2; skip "sway and Xwayland did not come up within 20 s"; }
read -r wayland display swaysock <"$runtime/session"
export WAYLAND_DISPLAY=$runtime/$wayland DISPLAY=$display SWAYSOCK=$swaysock
unset QT_QPA_PLATFORM
# The headless seat has no input device of its own: each wtype brings a
# virtual keyboard and takes it away when it ends, and a seat left without a
# keyboard takes the keyboard focus from the native client (its window turns
# inactive, its focus widget goes), which no desktop with a keyboard or a
# scanner plugged in does. A keyboard that types nothing stays for the session.
if command -v wtype >/dev/null; then
  mkfifo "$work/keys"
  wtype - <"$work/keys" >/dev/null 2>&1 &
  keyboard_pid=$!
  exec {keys}>"$work/keys" # held open, never written: wtype waits for text until the end
  for _ in $(seq 200); do
    swaymsg -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"' && break
    sleep 0.01
  done
else
  exec {keys}>/dev/null
fi
# Under the sanitizers' load, sway on a headless output has now and then taken
# the keyboard from the native client (the window inactive, the scan's Enter
# lost); on Debian 13 that was the seat losing its only keyboard when a wtype
# ended, which the held keyboard above ends. One more run still tells a loaded
# compositor from a fault of ours, which fails both; the first failure stays
# in the log.
status=0
"$@" {keys}>&- || status=$?
if [[ $status != 0 && $status != 77 && ${SARKOVA_WAYLAND_RUN:-} == native ]]; then
  echo "wayland-session.sh: the native pass failed (status $status); running it once more" >&2
  status=0
  "$@" {keys}>&- || status=$?
fi
exit $status
