#!/usr/bin/env bash
# desktop-session.sh COMMAND [ARG...]
# Runs COMMAND on a private X server with a window manager, as on a user's
# desktop: Xvfb on a free display (-noreset keeps the keyboard state between
# clients) and openbox, which activates windows and sends focus events. What
# the desktop needs is checked first and a missing piece named; an X server or
# window manager that ended during a command that failed is said, with its
# log. Both stop when the command ends; the command's exit status is returned.
set -uo pipefail

for need in Xvfb:xvfb openbox:openbox xprop:x11-utils; do
  command -v "${need%%:*}" >/dev/null || {
    echo "desktop-session: ${need%%:*} is not installed (Debian package ${need#*:};" \
         "scripts/install-deps.sh test installs what the tests need)" >&2
    exit 1
  }
done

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

# A loaded machine (builds and other sessions beside the tests) has taken
# over 10 s to bring Xvfb up: each waits up to 60 s, and says why it failed.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 6000); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "desktop-session: Xvfb did not start" >&2; exit 1; }
  sleep 0.01
done
[[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; echo "desktop-session: Xvfb gave no display within 60 s" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
# An X11 desktop: a Wayland display of the desktop the tests were started
# from would make the programs take this X server for Xwayland.
unset WAYLAND_DISPLAY

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it has announced itself on the root window.
ready=0
for _ in $(seq 6000); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { ready=1; break; }
  kill -0 "$wm_pid" 2>/dev/null || { cat "$work/wm.log" >&2; echo "desktop-session: openbox did not start" >&2; exit 1; }
  sleep 0.01
done
[[ $ready == 1 ]] || { cat "$work/wm.log" >&2; echo "desktop-session: openbox did not announce itself within 60 s" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
# A test that failed because its desktop went away says so.
if [[ $status != 0 ]] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
  wait "$xvfb_pid" 2>/dev/null
  echo "desktop-session: the X server ended during the test (exit $?); its log:" >&2
  tail -n 40 "$work/xvfb.log" >&2
  xvfb_pid=
fi
if [[ $status != 0 ]] && ! kill -0 "$wm_pid" 2>/dev/null; then
  wait "$wm_pid" 2>/dev/null
  echo "desktop-session: the window manager ended during the test (exit $?); its log:" >&2
  tail -n 40 "$work/wm.log" >&2
  wm_pid=
fi
exit $status
