#!/usr/bin/env bash
# desktop-session.sh COMMAND [ARG...]
# Runs COMMAND on a private X server with a window manager, as on a user's
# desktop: Xvfb on a free display (-noreset keeps the keyboard state between
# clients) and openbox, which activates windows and sends focus events. Both
# stop when the command ends; the command's exit status is returned.
set -uo pipefail

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 500); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "desktop-session: Xvfb did not start" >&2; exit 1; }
  sleep 0.01
done
export DISPLAY=":$(head -n1 "$work/display")"

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it has announced itself on the root window.
for _ in $(seq 500); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$work/wm.log" >&2; echo "desktop-session: openbox did not start" >&2; exit 1; }
  sleep 0.01
done

export QT_QPA_PLATFORM=xcb
"$@"
