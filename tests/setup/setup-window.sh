#!/usr/bin/env bash
# The disc's setup window, unattended: the password reaches the script on its
# standard input only, progress lines are understood, the script's failure is
# the setup's failure, a database setup points the settings at the server it
# names and says when the server's password changed, and a setup that cannot
# get administrator rights ends with a failure. On the desktop (DISPLAY set,
# by desktop-session.sh): SIGTERM ends the window while it asks the password.
#   setup-window.sh SETUPWINDOW
# Runs the scripts directly only as root (otherwise they would go through
# pkexec): skipped for other users.
set -uo pipefail
window=$1
[[ $(id -u) == 0 ]] || { echo "needs root: the setup runs its script without pkexec only then"; exit 77; }
work=$(mktemp -d)
desktop=${DISPLAY:-}
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config SARKOVA_SETUP_UNATTENDED=1 QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat > "$work/ok.sh" <<'SCRIPT'
#!/bin/sh
IFS= read -r pw
IFS= read -r mode
echo "@@ 1 2 Birinci adım"
[ "$pw" = "Ş'ifre 1" ] || { echo "wrong password"; exit 5; }
echo "argument: $1"
echo "mode: $mode"
echo "@@ 2 2 İkinci adım"
echo "@@ database localhost:/srv/deneme/KORV_TERVALIN.FDB"
[ "$mode" = change ] && echo "@@ password-changed"
exit 0
SCRIPT
printf '#!/bin/sh\necho "@@ 1 1 Deneme"\necho broken >&2\nexit 3\n' > "$work/fail.sh"
chmod +x "$work/ok.sh" "$work/fail.sh"

# A database setup that succeeds; the server keeps its password unless asked.
out=$(printf "Ş'ifre 1\n" | "$window" --password "Deneme" "$work/ok.sh" "a b" 2>&1); rc=$?
[[ $rc == 0 ]] || fail "success gave $rc: $out"
grep -q "argument: a b" <<<"$out" || fail "argument lost: $out"
grep -qx "mode: keep" <<<"$out" || fail "not asked to keep the password: $out"
grep -q "Kurulum tamamlandı" <<<"$out" || fail "no success text: $out"
grep -q "şifre değişti" <<<"$out" && fail "a kept password reported as changed: $out"
grep -q "Ş'ifre" <<<"$out" && fail "password shown: $out"
grep -qx 'Name=localhost:/srv/deneme/KORV_TERVALIN.FDB' "$XDG_CONFIG_HOME/Sarkova/Tervalin.conf" ||
  fail "settings not pointed at the server"
grep -q "ifre" "$XDG_CONFIG_HOME/Sarkova/Tervalin.conf" && fail "password in the settings"

# Asked to change it: the other workstations are told to update theirs.
out=$(printf "Ş'ifre 1\nchange\n" | "$window" --password "Deneme" "$work/ok.sh" "a b" 2>&1); rc=$?
[[ $rc == 0 ]] || fail "change gave $rc: $out"
grep -qx "mode: change" <<<"$out" || fail "change not passed on: $out"
grep -q "SYSDBA şifresi değişti.*Name=$(hostname):/srv/deneme/KORV_TERVALIN.FDB" <<<"$out" ||
  fail "workstations to update not named: $out"

# A script that fails: the setup fails and says so, its output is shown.
rm -rf "$XDG_CONFIG_HOME"
out=$("$window" "Deneme" "$work/fail.sh" </dev/null 2>&1); rc=$?
[[ $rc == 1 ]] || fail "failure gave $rc: $out"
grep -q "broken" <<<"$out" || fail "script's error not shown: $out"
grep -q "Kurulum tamamlanamadı" <<<"$out" || fail "no failure text: $out"
[[ -e $XDG_CONFIG_HOME/Sarkova/Tervalin.conf ]] && fail "settings written by a program setup"

# No password: nothing runs.
out=$("$window" --password "Deneme" "$work/ok.sh" </dev/null 2>&1); rc=$?
[[ $rc == 1 ]] || fail "empty password gave $rc"
grep -q "Birinci" <<<"$out" && fail "script ran without a password"

# No administrator rights to be had (an ordinary user, no pkexec): the setup
# says so and ends with a failure instead of waiting.
# nobody runs a copy of the window when the build folder is closed to it (a
# build in root's home).
shared=$(mktemp -d)
chmod 0755 "$shared"
mkdir -m 0755 "$shared/no-pkexec"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
nobody_window=$window
if ! "${as_nobody[@]}" test -x "$window"; then
  cp "$window" "$shared/" && nobody_window=$shared/$(basename "$window")
fi
out=$(timeout 60 "${as_nobody[@]}" \
        env HOME=/nonexistent PATH="$shared/no-pkexec" "$nobody_window" "Deneme" /bin/true </dev/null 2>&1); rc=$?
rm -rf "$shared"
[[ $rc == 1 ]] || fail "no pkexec gave $rc: $out"
grep -q "pkexec bulunamadı" <<<"$out" || fail "no pkexec not explained: $out"

# On the desktop, a logout's SIGTERM ends the window while its password box
# is open.
if [[ -n $desktop ]]; then
  DISPLAY=$desktop QT_QPA_PLATFORM=xcb SARKOVA_SETUP_UNATTENDED= "$window" --password "Deneme" "$work/ok.sh" &
  pid=$!
  box=
  for _ in $(seq 300); do
    box=$(DISPLAY=$desktop xdotool search --onlyvisible --name "^Veritabanı Yöneticisi Şifresi$" 2>/dev/null) && break
    sleep 0.1
  done
  if [[ -z $box ]]; then
    fail "no password box"
    kill -KILL $pid
  else
    kill -TERM $pid
    for _ in $(seq 150); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then
      fail "SIGTERM did not end the window with its password box open"
      kill -KILL $pid
    fi
  fi
  wait $pid 2>/dev/null
fi

[[ $failures == 0 ]] && echo "setup window: all cases passed"
exit $((failures > 0))
