#!/usr/bin/env bash
# mutter-session.sh COMMAND [ARG...]
# Runs COMMAND on GNOME's compositor, mutter, headless on one virtual monitor
# with Xwayland beside it, in a D-Bus session of its own: WAYLAND_DISPLAY,
# DISPLAY (its Xwayland) and DBUS_SESSION_BUS_ADDRESS set by mutter. Keys
# come as a remote desktop's do, through mutter's
# org.gnome.Mutter.RemoteDesktop interface on that bus. What it needs is
# checked first: a missing piece is named and the test skipped (exit 77).
# Everything stops when the command ends, and the command's exit status is
# returned.
set -uo pipefail

skip() { echo "mutter-session: $*: the test is skipped" >&2; exit 77; }
for need in mutter:mutter Xwayland:xwayland dbus-run-session:dbus-daemon xset:x11-xserver-utils; do
  command -v "${need%%:*}" >/dev/null || skip "${need%%:*} is not installed (Debian package ${need#*:})"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM INT HUP
mkdir -m 700 "$work/runtime"

# Run by mutter once it is up; waits for its Xwayland, then runs the command
# and leaves its output and exit status for this script (what mutter starts
# writes into mutter's own log).
cat >"$work/inner.sh" <<'INNER'
status_file=$1
output=$2
shift 2
exec >"$output" 2>&1
for _ in $(seq 2000); do
  xset q >/dev/null 2>&1 && break
  sleep 0.01
done
if ! xset q >/dev/null 2>&1; then
  echo "mutter-session: Xwayland ($DISPLAY) did not answer within 20 s" >&2
  echo 1 >"$status_file"
  exit 1
fi
status=0
"$@" || status=$?
echo "$status" >"$status_file"
INNER

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
XDG_RUNTIME_DIR=$work/runtime dbus-run-session -- \
  mutter --wayland --headless --virtual-monitor 1280x1024 -- bash "$work/inner.sh" "$work/status" "$work/output" "$@" \
  >"$work/mutter.log" 2>&1
mutter_status=$?
[[ -f $work/output ]] && cat "$work/output"
if [[ ! -s $work/status ]]; then
  echo "mutter-session: mutter ended (exit $mutter_status) before the command did; its last lines:" >&2
  tail -n 40 "$work/mutter.log" >&2
  exit 1
fi
status=$(<"$work/status")
if [[ $status != 0 ]]; then
  echo "mutter-session: the command failed (status $status); mutter's last lines:" >&2
  grep -v -e '^$' "$work/mutter.log" | tail -n 20 >&2
fi
exit "$status"
