#!/usr/bin/env bash
# The disc's setup window, unattended: the password reaches the script on its
# standard input only, progress lines are understood, the script's failure is
# the setup's failure, and a database setup points the settings at the server.
#   setup-window.sh SETUPWINDOW
# Runs the scripts directly only as root (otherwise they would go through
# pkexec): skipped for other users.
set -uo pipefail
window=$1
[[ $(id -u) == 0 ]] || { echo "needs root: the setup runs its script without pkexec only then"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config SARKOVA_SETUP_UNATTENDED=1 QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat > "$work/ok.sh" <<'SCRIPT'
#!/bin/sh
IFS= read -r pw
echo "@@ 1 2 Birinci adım"
[ "$pw" = "Ş'ifre 1" ] || { echo "wrong password"; exit 5; }
echo "argument: $1"
echo "@@ 2 2 İkinci adım"
SCRIPT
printf '#!/bin/sh\necho "@@ 1 1 Deneme"\necho broken >&2\nexit 3\n' > "$work/fail.sh"
chmod +x "$work/ok.sh" "$work/fail.sh"

# A database setup that succeeds.
out=$(printf "Ş'ifre 1\n" | "$window" --password "Deneme" "$work/ok.sh" "a b" 2>&1); rc=$?
[[ $rc == 0 ]] || fail "success gave $rc: $out"
grep -q "argument: a b" <<<"$out" || fail "argument lost: $out"
grep -q "Kurulum tamamlandı" <<<"$out" || fail "no success text: $out"
grep -q "Ş'ifre" <<<"$out" && fail "password shown: $out"
grep -qx 'Name=localhost:/var/lib/firebird/3.0/data/KORV_TERVALIN.FDB' "$XDG_CONFIG_HOME/Sarkova/Tervalin.conf" ||
  fail "settings not pointed at the server"
grep -q "ifre" "$XDG_CONFIG_HOME/Sarkova/Tervalin.conf" && fail "password in the settings"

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

[[ $failures == 0 ]] && echo "setup window: all cases passed"
exit $((failures > 0))
