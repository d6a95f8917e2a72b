#!/usr/bin/env bash
# keyring-session.sh COMMAND [ARG...]
# Runs COMMAND in a private D-Bus session with an unlocked keyring, as on a
# user's desktop: gnome-keyring's Secret Service, its keyring in the test's
# own home (XDG_DATA_HOME), unlocked with a password of the tests. What the
# session needs is checked first and a missing piece named; everything stops
# when COMMAND ends, and its exit status is returned.
set -uo pipefail

need() { # need PROGRAM PACKAGE
  command -v "$1" >/dev/null || {
    echo "keyring-session: $1 is not installed (Debian package $2;" \
         "scripts/install-deps.sh test installs what the tests need)" >&2
    exit 1
  }
}

if [[ -z ${KEYRING_SESSION_BUS:-} || $KEYRING_SESSION_BUS != "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  need dbus-run-session dbus
  need dbus-send dbus
  need gnome-keyring-daemon gnome-keyring
  # Inside the new session: its bus is the one this script then runs on.
  exec dbus-run-session -- bash -c 'KEYRING_SESSION_BUS=$DBUS_SESSION_BUS_ADDRESS exec "$0" "$@"' "$0" "$@"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# It says where its control socket is only when that is not the usual
# $XDG_RUNTIME_DIR/keyring.
if ! started=$(printf keyring-of-the-tests | gnome-keyring-daemon --unlock --components=secrets 2>"$log"); then
  cat "$log" >&2
  echo "keyring-session: gnome-keyring-daemon did not start" >&2
  exit 1
fi
eval "$started"
[[ -n ${GNOME_KEYRING_CONTROL:-} ]] && export GNOME_KEYRING_CONTROL
# The Secret Service answers on the session bus before the command asks it.
if ! dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
       org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; then
  echo "keyring-session: the Secret Service (org.freedesktop.secrets) does not answer on the session bus" >&2
  exit 1
fi
unset KEYRING_SESSION_BUS
rm -f "$log"
trap - EXIT
exec "$@"
