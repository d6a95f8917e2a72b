#!/usr/bin/env bash
# Checks the package and the disc in clean Debian systems, as a pharmacy
# would meet them:
#   check-install.sh [RELEASE...]     bookworm (Debian 12, the default), trixie (Debian 13)
# after bash scripts/build.sh (the disc's launcher and setup window come from
# the build). Needs root and Debian's package mirror; the clean system of a
# release is made by debootstrap the first time (10-15 minutes) and kept in
# build/check/RELEASE/base, and copied for every run.
#  1. For every release, the package is built in a clean system of that
#     release (build/check/RELEASE/builder: the base and the build
#     dependencies) into build/package/RELEASE/, and lintian checks it there;
#     then make-disc.sh makes the disc with the packages of all of them.
# Then, for every release, in a copy of its clean system:
#  2. adds what every desktop has (X server, fonts, OpenGL, D-Bus) but no Qt,
#     extracts the disc image and starts Pimbaro from it under Xvfb: the real
#     window's pixels must match those of the build tree's Pimbaro;
#  3. runs both setups from the disc, unattended and without a network: an
#     ordinary user without pkexec gets a failure at once; Setup.Exe (the
#     tervalin package) waits for a package lock another program holds, and
#     gives up with a message past its limit; no package already installed
#     changes; IBWin32Setup.EXE SARKOVDB installs the release's Firebird
#     server, sets the SYSDBA password and creates the price database, and a
#     second run keeps the password (a wrong one is refused) unless asked to
#     change it; each time the server answers with the password expected;
#     the disc and the installed package carry the user's guide;
#  4. as an ordinary user creates the demo database with the installed
#     tervalin-demo-database, starts the installed tervalin under Xvfb with a
#     window manager, types a barcode and sees the group's rows painted;
#  5. runs desktop-file-validate and appstreamcli validate on what it
#     installed.
# SARKOVA_CHECK_KEEP_PACKAGES=1 keeps the packages and the disc made before
# (for reruns while working on the checks themselves).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
[[ $(id -u) == 0 ]] || { echo "check-install.sh needs root (debootstrap, chroot)" >&2; exit 1; }
releases=("${@:-bookworm}")
for release in "${releases[@]}"; do
  case $release in bookworm|trixie) ;; *) echo "unknown release '$release' (bookworm, trixie)" >&2; exit 2 ;; esac
done
"$root/scripts/install-deps.sh" disc check
. "$root/disc/release.sh"
step() { printf '\n=== %s\n' "$*"; }

# The chroot in use; its mounts go again at the end.
sys=
mounted=()
unmount_all() {
  local m
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
  mounted=()
}
trap 'offline_stop; unmount_all' EXIT
enter() { # FOLDER RELEASE: makes FOLDER the chroot in use
  sys=$1
  unmount_all
  mount -t proc proc "$sys/proc"
  mount --bind /sys "$sys/sys"
  mount --bind /dev "$sys/dev"
  mount --bind /dev/pts "$sys/dev/pts"
  mounted=("$sys/dev/pts" "$sys/dev" "$sys/sys" "$sys/proc")
  printf '#!/bin/sh\nexit 101\n' > "$sys/usr/sbin/policy-rc.d"; chmod +x "$sys/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$sys/etc/resolv.conf"
  echo "deb $mirror $2 main" > "$sys/etc/apt/sources.list"
}
in_sys() { chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# Offline: in a network namespace with only the loopback device, one for each
# system checked (the server a setup starts there is reached there later).
netns=
offline_start() {
  unshare --net sh -c 'ip link set lo up && exec sleep infinity' &
  netns=$!
  for i in $(seq 50); do [[ $(readlink /proc/$netns/ns/net) != "$(readlink /proc/self/ns/net)" ]] && break; sleep 0.1; done
}
offline_stop() {
  if [[ -n $netns ]]; then kill "$netns" 2>/dev/null || true; fi
  netns=
}
offline() { nsenter --net="/proc/$netns/ns/net" "$@"; }
base_of() { # RELEASE: the clean system, made once
  local base=$build/check/$1/base
  if [[ ! -d $base ]]; then
    rm -rf "$base.tmp"
    mkdir -p "$(dirname "$base")"
    debootstrap "$1" "$base.tmp" "$mirror" >&2
    mv "$base.tmp" "$base"
  fi
  echo "$base"
}

# 1. The package, built in each release, and the disc.
for release in "${releases[@]}"; do
  if [[ -n ${SARKOVA_CHECK_KEEP_PACKAGES:-} ]] && compgen -G "$build/package/$release/tervalin_*.deb" >/dev/null; then
    echo "$release: the package built before is kept (SARKOVA_CHECK_KEEP_PACKAGES)"; continue
  fi
  step "$release: the package, built in a clean $release"
  builder=$build/check/$release/builder
  if [[ ! -f $builder/.ready ]]; then
    rm -rf "$builder"
    cp -a "$(base_of "$release")" "$builder"
    enter "$builder" "$release"
    in_sys apt-get update -qq
    in_sys apt-get install -y -qq --no-install-recommends build-essential fakeroot lintian >/dev/null
    touch "$builder/.ready"
  else
    enter "$builder" "$release"
    in_sys apt-get update -qq
  fi
  rm -rf "$builder/src"
  mkdir -p "$builder/src/tervalin"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 cp --parents -t "$builder/src/tervalin")
  in_sys sh -c 'cd /src/tervalin && apt-get build-dep -y -qq --no-install-recommends ./ >/dev/null'
  in_sys sh -c 'cd /src/tervalin && nice dpkg-buildpackage -us -uc -b' > "$build/check/$release/package-build.log" 2>&1 ||
    { tail -40 "$build/check/$release/package-build.log"; echo "the package does not build on $release" >&2; exit 1; }
  in_sys sh -c 'lintian --info /src/tervalin_*.changes' | tee "$build/check/$release/lintian.txt"
  if grep -q '^[EW]:' "$build/check/$release/lintian.txt"; then echo "lintian: errors or warnings on $release" >&2; exit 1; fi
  rm -rf "$build/package/$release"; mkdir -p "$build/package/$release"
  cp "$builder"/src/tervalin_*.deb "$build/package/$release/"
  echo "$release: $(dpkg-deb -f "$build"/package/$release/tervalin_*.deb Depends)"
  unmount_all
done
step "The disc"
[[ -x $build/disc/Pimbaro && -x $build/disc_setup/SetupWindow ]] || { echo "Build first: scripts/build.sh" >&2; exit 1; }
iso=$build/Sarkova.iso
if [[ -n ${SARKOVA_CHECK_KEEP_PACKAGES:-} && -f $iso ]]; then
  echo "the disc made before is kept (SARKOVA_CHECK_KEEP_PACKAGES)"
else
  "$root/scripts/make-disc.sh"
fi

# What the build tree's Pimbaro looks like: the reference for the disc's.
# screen_of_pimbaro FBDIR, on a display with a Pimbaro started: waits for its
# window, keeps the screen (FBDIR/screen.xwd, from Xvfb's -fbdir) and where
# the window lies on it (FBDIR/window).
screen_of_pimbaro() {
  local fb=$1
  for i in $(seq 60); do
    # Qt's 1x1 helper windows carry the program's name too: the real window is
    # the visible one with the launcher's caption, 563x258.
    w=$(xdotool search --onlyvisible --name '^Sarkova Dorvanel Programı-Pimbaro$' 2>/dev/null | head -1)
    [[ -n $w ]] && break
    sleep 1
  done
  [[ -n ${w:-} ]] || { echo "no Pimbaro window" >&2; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$w")"
  [[ $WIDTH == 563 && $HEIGHT == 258 ]] || { echo "Pimbaro's window is ${WIDTH}x$HEIGHT" >&2; return 1; }
  sleep 2
  cp "$fb/Xvfb_screen0" "$fb/screen.xwd"
  echo "${WIDTH}x$HEIGHT+$X+$Y" > "$fb/window"
}
reference=$build/check/pimbaro-build-tree.png
fb=$(mktemp -d)
declare -f screen_of_pimbaro > "$fb/screen-of-pimbaro.sh"
xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $fb" bash -c '
  . "$2/screen-of-pimbaro.sh"
  "$1" & pid=$!
  screen_of_pimbaro "$2"; rc=$?
  kill $pid; exit $rc' check "$build/disc/Pimbaro" "$fb"
convert "xwd:$fb/screen.xwd" -crop "$(cat "$fb/window")" +repage "$reference"
rm -rf "$fb"

failed=()
for release in "${releases[@]}"; do
series=$(firebird_series "$release")
data=/var/lib/firebird/$series/data
check=$build/check/$release
sys=$check/system
rm -rf "$sys"
cp -a "$(base_of "$release")" "$sys"
enter "$sys" "$release"
offline_start

step "$release: a desktop without Qt"
in_sys apt-get update -qq
in_sys apt-get install -y -qq --no-install-recommends xvfb xauth x11-utils openbox xdotool libgl1 libegl1 \
  libfontconfig1 fonts-dejavu-core libpulse0 libdbus-1-3 libglib2.0-0 libxkbcommon-x11-0 locales sudo >/dev/null
in_sys dpkg-query -W 'libqt6*' 2>/dev/null | grep . && { echo "Qt is already there" >&2; exit 1; }
echo "tr_TR.UTF-8 UTF-8" > "$sys/etc/locale.gen"; in_sys locale-gen >/dev/null
mkdir -p "$sys/media/disc"
xorriso -osirrox on -indev "$iso" -extract / "$sys/media/disc" 2>/dev/null
ls -l "$sys/media/disc" "$sys/media/disc/packages"

step "$release: Pimbaro starts from the disc and draws its pictures"
in_sys sh -c 'ldd /media/disc/Pimbaro /media/disc/setup/SetupWindow | grep "not found"' && exit 1
fb=$(mktemp -d); mkdir -p "$sys$fb"; mount --bind "$fb" "$sys$fb"
declare -f screen_of_pimbaro > "$sys/tmp/screen-of-pimbaro.sh"
in_sys xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $fb" bash -c '
  . /tmp/screen-of-pimbaro.sh
  /media/disc/Pimbaro & pid=$!
  screen_of_pimbaro "$1"; rc=$?
  kill $pid; wait $pid; exit $rc' check "$fb"
umount "$sys$fb" 2>/dev/null || umount -l "$sys$fb"
convert "xwd:$fb/screen.xwd" -crop "$(cat "$fb/window")" +repage "$check/pimbaro-disc.png"
rm -rf "$fb"
# Fonts and the scrolling line may differ by a few pixels; a missing picture
# changes most of the window.
differing=$(compare -metric AE -fuzz 10% "$check/pimbaro-disc.png" "$reference" "$check/pimbaro-difference.png" 2>&1 >/dev/null || true)
echo "pixels that differ from the build tree's Pimbaro: $differing of $((563 * 258))" \
     "(pictures: build/check/pimbaro-build-tree.png, build/check/$release/pimbaro-disc.png, pimbaro-difference.png)"
[[ $differing =~ ^[0-9]+$ ]] && (( differing < 563 * 258 / 20 )) || { echo "Pimbaro from the disc looks different" >&2; exit 1; }

installed_before=$(in_sys dpkg-query -W -f='${Package} ${Version}\n' | LC_ALL=C sort)
in_sys useradd -m -s /bin/bash eczaci

step "$release: a setup without administrator rights fails at once"
out=$(chroot "$sys" env -i PATH=/usr/bin:/bin HOME=/home/eczaci LANG=C.UTF-8 SARKOVA_SETUP_UNATTENDED=1 \
        setpriv --reuid=eczaci --regid=eczaci --init-groups timeout 60 /media/disc/Setup.Exe 2>&1) && rc=0 || rc=$?
echo "$out"
[[ $rc == 1 ]] || { echo "the setup without administrator rights gave $rc" >&2; exit 1; }

setup_program() { # runs Setup.Exe unattended and offline, with the environment given
  offline chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    SARKOVA_SETUP_UNATTENDED=1 "$@" /media/disc/Setup.Exe
}
# hold_lock SECONDS: another program holds the package manager's lock (until
# it is killed: lock_holder).
hold_lock() {
  python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "a")
fcntl.lockf(f, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(float(sys.argv[2]))' "$sys/var/lib/dpkg/lock-frontend" "$1" > "$check/lock-held" &
  lock_holder=$!
  for i in $(seq 100); do grep -q held "$check/lock-held" && return 0; sleep 0.1; done
  echo "could not take the lock" >&2; return 1
}

step "$release: Setup.Exe gives up on a lock held past its limit"
hold_lock 60
setup_program SARKOVA_APT_LOCK_TIMEOUT=3 > "$check/setup-locked.log" 2>&1 && rc=0 || rc=$?
kill $lock_holder; wait $lock_holder 2>/dev/null || true
cat "$check/setup-locked.log"
[[ $rc != 0 ]] || { echo "the setup did not fail on a held lock" >&2; exit 1; }
grep -q "Paket yöneticisini başka bir program" "$check/setup-locked.log" || { echo "no message on a held lock" >&2; exit 1; }
in_sys dpkg-query -W tervalin 2>/dev/null && { echo "installed although the lock was held" >&2; exit 1; }

step "$release: Setup.Exe installs the program, offline, once a held lock is freed"
hold_lock 15
start=$SECONDS
setup_program
wait $lock_holder 2>/dev/null || true
(( SECONDS - start >= 10 )) || { echo "the setup did not wait for the lock" >&2; exit 1; }
in_sys dpkg-query -W tervalin
# The user's guide with its pictures, on the disc and installed.
for guide in media/disc usr/share/doc/tervalin; do
  [[ -s $sys/$guide/kullanim.md && -s $sys/$guide/images/ana-pencere.png ]] ||
    { echo "no user's guide in /$guide" >&2; exit 1; }
done
changed=$(LC_ALL=C comm -23 <(echo "$installed_before") <(in_sys dpkg-query -W -f='${Package} ${Version}\n' | LC_ALL=C sort))
[[ -z $changed ]] || { printf 'packages changed by the setup:\n%s\n' "$changed" >&2; exit 1; }

step "$release: IBWin32Setup.EXE SARKOVDB installs the database server, offline"
# setup_database INPUT: runs the database setup with INPUT on standard input.
setup_database() {
  printf '%s' "$1" | offline chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    SARKOVA_SETUP_UNATTENDED=1 /media/disc/IbWin32Setup/IBWin32Setup.EXE SARKOVDB
}
# answers PASSWORD: the server answers with PASSWORD and holds the procedure.
answers() {
  offline sh -c '
    sys=$1 password=$2 database=$3 series=$4
    chroot "$sys" service firebird$series start >/dev/null 2>&1
    for i in $(seq 20); do
      out=$(printf "%s\n" "SELECT RDB\$PROCEDURE_NAME FROM RDB\$PROCEDURES WHERE RDB\$PROCEDURE_NAME = '"'"'STOK_KAMU_GRUP_FIYAT'"'"';" |
        chroot "$sys" env ISC_USER=SYSDBA "ISC_PASSWORD=$password" isql-fb -q -bail "localhost:$database" 2>&1)
      case $out in *STOK_KAMU_GRUP_FIYAT*) rc=0; break ;; *28000*) rc=1; break ;; *) rc=2; sleep 1 ;; esac
    done
    chroot "$sys" service firebird$series stop >/dev/null 2>&1 || true
    exit $rc' answers "$sys" "$1" "$data/KORV_TERVALIN.FDB" "$series"
}
first="Ecz4ne'Sifre!" second="Yeni-Sifre_2"
database_checks() {
  setup_database "$first"$'\n' || return 1
  answers "$first" || return 1
  echo "--- the server answers with the new password; a second run keeps it"
  setup_database "$first"$'\n' > "$check/setup-database-2.log" 2>&1 || { cat "$check/setup-database-2.log"; return 1; }
  cat "$check/setup-database-2.log"
  grep -q "şifresi değişti" "$check/setup-database-2.log" && return 1
  answers "$first" || return 1
  echo "--- a run that keeps the password refuses a wrong one"
  setup_database "$second"$'\n' && return 1
  answers "$first" || return 1
  echo "--- asked to change it, the setup changes it and names the workstations to update"
  setup_database "$second"$'\nchange\n' > "$check/setup-database-4.log" 2>&1 || { cat "$check/setup-database-4.log"; return 1; }
  cat "$check/setup-database-4.log"
  grep -q "SYSDBA şifresi değişti.*Name=.*:$data/KORV_TERVALIN.FDB" "$check/setup-database-4.log" || return 1
  answers "$second" || return 1
  answers "$first" && return 1
  return 0
}
# A failure here is reported at the end; the program's checks still run.
if database_checks; then echo "database server setup: all cases passed"; else failed+=("$release: database server setup"); fi

step "$release: an ordinary user: demo database and the installed program"
as_user() { chroot "$sys" env -i PATH=/usr/bin:/bin HOME=/home/eczaci USER=eczaci LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 \
              setpriv --reuid=eczaci --regid=eczaci --init-groups "$@"; }
as_user tervalin-demo-database
test -s "$sys/home/eczaci/.local/share/Sarkova/Tervalin/KORV_TERVALIN.FDB"
fb=$(mktemp -d); chmod 0777 "$fb"; mkdir -p "$sys$fb"; mount --bind "$fb" "$sys$fb"
as_user sh -c '
  Xvfb :57 -screen 0 1024x768x24 -fbdir '"$fb"' -nolisten tcp & x=$!
  export DISPLAY=:57 XDG_RUNTIME_DIR=/tmp/runtime-eczaci; mkdir -p -m 0700 $XDG_RUNTIME_DIR
  # On a loaded machine the X server and the window manager can take many
  # seconds: the program starts once both answer (the activation below needs
  # the window manager).
  for i in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
  xdpyinfo >/dev/null 2>&1 || { echo "the X server did not start" >&2; exit 1; }
  openbox & wm=$!
  for i in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.2; done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || { echo "the window manager did not start" >&2; exit 1; }
  tervalin & app=$!
  for i in $(seq 60); do xdotool search --name "Tervalin" >/dev/null 2>&1 && break; sleep 1; done
  sleep 2
  cp '"$fb"'/Xvfb_screen0 '"$fb"'/before.xwd
  xdotool search --name "Tervalin" | head -1 | xargs -r xdotool windowactivate --sync
  xdotool type --delay 30 8699514010026; xdotool key Return
  sleep 3
  cp '"$fb"'/Xvfb_screen0 '"$fb"'/after.xwd
  kill $app; wait $app; kill $wm $x; wait $wm $x' || true
umount "$sys$fb" 2>/dev/null || umount -l "$sys$fb"
red() { convert "xwd:$1" -fx '(r>0.85 && g<0.2 && b<0.2) ? 1 : 0' -format '%[fx:mean*w*h]' info:; }
before=$(red "$fb/before.xwd"); after=$(red "$fb/after.xwd")
convert "xwd:$fb/after.xwd" "$check/tervalin-installed.png"
rm -rf "$fb"
echo "red pixels before the barcode: $before, after: $after (picture: build/check/$release/tervalin-installed.png)"
awk -v a="$after" -v b="$before" 'BEGIN { exit !(a > b + 50) }' || { echo "no red rows appeared" >&2; failed+=("$release: the installed program"); }

step "$release: desktop-file-validate, appstreamcli"
in_sys apt-get install -y -qq --no-install-recommends desktop-file-utils appstream >/dev/null
in_sys desktop-file-validate /usr/share/applications/tervalin.desktop
in_sys appstreamcli validate --no-net /usr/share/metainfo/com.sarkova.Tervalin.metainfo.xml
chroot "$sys" service "firebird$series" stop >/dev/null 2>&1 || true
offline_stop
unmount_all
done

if [[ ${#failed[@]} -gt 0 ]]; then step "FAILED: ${failed[*]}"; exit 1; fi
step "All checks passed: ${releases[*]}"
