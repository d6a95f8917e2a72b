#!/usr/bin/env bash
# wayland-session.sh COMMAND [ARG...]
# Runs COMMAND on a private Wayland desktop with Xwayland beside it, as on a
# user's GNOME desktop: sway on a headless output, WAYLAND_DISPLAY (a full
# path), DISPLAY (its Xwayland) and SWAYSOCK (for swaymsg) set. sway refuses
# to run as root; run by root it runs as "nobody", and Xwayland lets root's
# clients in. What the desktop needs is checked first: a missing piece is
# named and the test skipped (exit 77). A compositor that ended during a
# command that failed is said, with its log. Everything stops when the
# command ends, and the command's exit status is returned.
set -uo pipefail

skip() { echo "wayland-session: $*: the Wayland test is skipped" >&2; exit 77; }
for need in sway:sway swaymsg:sway Xwayland:xwayland xhost:x11-xserver-utils wtype:wtype xset:x11-xserver-utils; do
  command -v "${need%%:*}" >/dev/null || skip "${need%%:*} is not installed (Debian package ${need#*:})"
done

as_user=()
sway_user=$(id -un)
if [[ $(id -u) == 0 ]]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  sway_user=nobody
fi
# sway's buffers are shared memory in /dev/shm: a system where that is not a
# shared-memory folder its user may write (a chroot without a tmpfs there,
# say) gives a compositor that cannot draw and crashes when a client comes.
if ! "${as_user[@]}" sh -c 'f=$(mktemp /dev/shm/wayland-session.XXXXXX 2>/dev/null) && rm -f "$f"'; then
  skip "the shared-memory folder /dev/shm is not writable by $sway_user (sway keeps its buffers there;" \
       "mount one with: mount -t tmpfs -o mode=1777 shm /dev/shm)"
fi

work=$(mktemp -d)
chmod 755 "$work"
client=$(id -un)
sway_pid=
keyboard_pid=
keys=
stop_sway() {
  [[ -n $keys ]] && exec {keys}>&-
  keys=
  [[ -n $keyboard_pid ]] && kill "$keyboard_pid" 2>/dev/null && wait "$keyboard_pid" 2>/dev/null
  keyboard_pid=
  [[ -n $sway_pid ]] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
  sway_pid=
}
cleanup() {
  stop_sway
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

sway_log() { # the compositor's own lines (its debug chatter left out)
  grep -v DEBUG "$session/sway.log" | tail -n 60 >&2
  [[ -s $session/runtime/xhost.log ]] && cat "$session/runtime/xhost.log" >&2
}

# start_sway N: a new compositor in $work/N; exports the session's variables.
# False, with the reason in $why, when it does not come up.
start_sway() {
  session=$work/$1
  local runtime=$session/runtime
  mkdir -p "$session"
  mkdir -m 700 "$runtime"
  [[ $(id -u) == 0 ]] && chown 65534:65534 "$runtime"
  cat >"$session/config" <<CONFIG
xwayland enable
output HEADLESS-1 resolution 1280x1024 position 0 0
focus_on_window_activation focus
exec sh -c 'xhost +si:localuser:$client >"\$XDG_RUNTIME_DIR/xhost.log" 2>&1 && echo "\$WAYLAND_DISPLAY \$DISPLAY \$SWAYSOCK" >"\$XDG_RUNTIME_DIR/session.tmp" && mv "\$XDG_RUNTIME_DIR/session.tmp" "\$XDG_RUNTIME_DIR/session"'
CONFIG
  env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman "${as_user[@]}" sway -c "$session/config" >"$session/sway.log" 2>&1 &
  sway_pid=$!
  for _ in $(seq 2000); do
    [[ -s $runtime/session ]] && break
    kill -0 "$sway_pid" 2>/dev/null || { sway_log; sway_pid=; why="sway did not start (its log above)"; return 1; }
    sleep 0.01
  done
  [[ -s $runtime/session ]] || { sway_log; why="sway and Xwayland did not come up within 20 s (the log above)"; return 1; }
  read -r wayland display swaysock <"$runtime/session"
  export WAYLAND_DISPLAY=$runtime/$wayland DISPLAY=$display SWAYSOCK=$swaysock
  # The headless seat has no input device of its own: each wtype brings a
  # virtual keyboard and takes it away when it ends, and a seat left without
  # a keyboard takes the keyboard focus from the native client (its window
  # turns inactive, its focus widget goes), which no desktop with a keyboard
  # or a scanner plugged in does. A keyboard that types nothing stays for the
  # session.
  mkfifo "$session/keys"
  wtype - <"$session/keys" >"$session/wtype.log" 2>&1 &
  keyboard_pid=$!
  exec {keys}>"$session/keys" # held open, never written: wtype waits for text until the end
  for _ in $(seq 2000); do
    swaymsg -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"' && return 0
    kill -0 "$keyboard_pid" 2>/dev/null || break
    sleep 0.01
  done
  cat "$session/wtype.log" >&2
  sway_log
  why="sway shows no keyboard: the virtual keyboard of wtype did not come within 20 s (the test's keys need it)"
  return 1
}

# run_command: the command on the running compositor; when it fails, whether
# the compositor ended meanwhile, or its Xwayland (started when an X client
# comes, and ended again by newer sway when the last one goes) does not
# answer, is said with the compositor's log.
run_command() {
  local status=0
  "$@" {keys}>&- || status=$?
  [[ $status == 0 ]] && return 0
  if ! kill -0 "$sway_pid" 2>/dev/null; then
    wait "$sway_pid" 2>/dev/null
    echo "wayland-session: sway ended during the test (exit $?); its last lines:" >&2
    sway_log
    sway_pid=
  elif ! xset q >/dev/null 2>&1; then
    echo "wayland-session: Xwayland ($DISPLAY) does not answer now; sway's last lines:" >&2
    sway_log
  fi
  return $status
}

unset QT_QPA_PLATFORM
why=
start_sway 1 || skip "$why"
status=0
run_command "$@" || status=$?
# Under the sanitizers' load, sway on a headless output has now and then taken
# the keyboard from the native client (the window inactive, the scan's Enter
# lost). One more run, on a new compositor, still tells a loaded compositor
# from a fault of ours, which fails both; the first failure stays in the log.
if [[ $status != 0 && $status != 77 && ${SARKOVA_WAYLAND_RUN:-} == native ]]; then
  echo "wayland-session.sh: the native pass failed (status $status); running it once more on a new compositor" >&2
  first=$status
  stop_sway
  start_sway 2 || { echo "wayland-session: no new compositor for the second run: $why" >&2; exit $first; }
  status=0
  run_command "$@" || status=$?
fi
exit $status
