#!/usr/bin/env bash
# Checks the package and the disc in a clean Debian 12 system, as a pharmacy
# would meet them. Needs root and Debian's package mirror; takes 10-15
# minutes the first time (debootstrap; the clean system is kept in
# build/check/base and copied for every run), about 5 minutes after that.
#   check-install.sh        (after build.sh, build-package.sh and make-disc.sh)
# In a copy of the clean system it
#  1. adds what every desktop has (X server, fonts, OpenGL, D-Bus) but no Qt,
#     extracts the disc image and starts Pimbaro from it under Xvfb;
#  2. runs both setups from the disc, unattended and without a network:
#     Setup.Exe (the tervalin package) and IBWin32Setup.EXE SARKOVDB (Firebird
#     server, SYSDBA password, price database), then connects to the server;
#  3. as an ordinary user creates the demo database with the installed
#     tervalin-demo-database, starts the installed tervalin under Xvfb with a
#     window manager, types a barcode and sees the group's rows painted;
#  4. runs lintian on the package and desktop-file-validate and appstreamcli
#     validate on what it installed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
[[ $(id -u) == 0 ]] || { echo "check-install.sh needs root (debootstrap, chroot)" >&2; exit 1; }
"$root/scripts/install-deps.sh" check
deb=$(ls "$build"/package/tervalin_*.deb | head -1)
iso=$build/Sarkova.iso
[[ -f "$deb" && -f "$iso" ]] || { echo "Make the package and the disc first" >&2; exit 1; }

base=$build/check/base
if [[ ! -d $base ]]; then
  rm -rf "$base.tmp"
  debootstrap bookworm "$base.tmp" "$mirror"
  mv "$base.tmp" "$base"
fi
sys=$build/check/system
cleanup() {
  for m in dev/pts dev proc sys; do umount -l "$sys/$m" 2>/dev/null || true; done
}
trap cleanup EXIT
cleanup
rm -rf "$sys"
cp -a "$base" "$sys"
mount -t proc proc "$sys/proc"
mount --bind /sys "$sys/sys"
mount --bind /dev "$sys/dev"
mount --bind /dev/pts "$sys/dev/pts"
printf '#!/bin/sh\nexit 101\n' > "$sys/usr/sbin/policy-rc.d"; chmod +x "$sys/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$sys/etc/resolv.conf"
echo "deb $mirror bookworm main" > "$sys/etc/apt/sources.list"
in_sys() { chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# Offline: a network namespace of its own with only the loopback device.
offline() { unshare --net sh -c 'ip link set lo up && exec "$@"' offline "$@"; }
step() { printf '\n=== %s\n' "$*"; }

step "A desktop without Qt"
export DEBIAN_FRONTEND=noninteractive
in_sys apt-get update -qq
in_sys apt-get install -y -qq --no-install-recommends xvfb xauth x11-utils openbox xdotool libgl1 libegl1 \
  libfontconfig1 fonts-dejavu-core libpulse0 libdbus-1-3 libglib2.0-0 libxkbcommon-x11-0 locales sudo >/dev/null
in_sys dpkg-query -W 'libqt6*' 2>/dev/null | grep . && { echo "Qt is already there" >&2; exit 1; }
echo "tr_TR.UTF-8 UTF-8" > "$sys/etc/locale.gen"; in_sys locale-gen >/dev/null
mkdir -p "$sys/media/disc"
xorriso -osirrox on -indev "$iso" -extract / "$sys/media/disc" 2>/dev/null
ls -l "$sys/media/disc"

step "Pimbaro starts from the disc"
in_sys sh -c 'ldd /media/disc/Pimbaro /media/disc/setup/SetupWindow | grep "not found"' && exit 1
in_sys xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  /media/disc/Pimbaro & pid=$!
  for i in $(seq 60); do
    if xwininfo -root -tree | grep -q "Pimbaro"; then echo "Pimbaro window: $(xwininfo -root -tree | grep Pimbaro | head -1)"; kill $pid; exit 0; fi
    kill -0 $pid 2>/dev/null || { echo "Pimbaro ended" >&2; exit 1; }
    sleep 1
  done
  echo "no Pimbaro window" >&2; exit 1'

step "Setup.Exe installs the program, offline"
offline chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  SARKOVA_SETUP_UNATTENDED=1 /media/disc/Setup.Exe
in_sys dpkg-query -W tervalin

step "IBWin32Setup.EXE SARKOVDB installs the database server, offline"
# A failure here is reported at the end; the program's checks still run.
failed=()
offline sh -c '
  sys=$1
  printf "%s\n" "Ecz4ne'"'"'Sifre!" | chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    SARKOVA_SETUP_UNATTENDED=1 /media/disc/IbWin32Setup/IBWin32Setup.EXE SARKOVDB
  # The server answers with the new password and holds the price procedure.
  printf "%s\n" "SELECT RDB\$PROCEDURE_NAME FROM RDB\$PROCEDURES WHERE RDB\$PROCEDURE_NAME = '"'"'STOK_KAMU_GRUP_FIYAT'"'"';" |
    chroot "$sys" env ISC_USER=SYSDBA "ISC_PASSWORD=Ecz4ne'"'"'Sifre!" isql-fb -q -bail \
      localhost:/var/lib/firebird/3.0/data/KORV_TERVALIN.FDB | grep -q STOK_KAMU_GRUP_FIYAT
  rc=$?
  chroot "$sys" service firebird3.0 stop >/dev/null 2>&1 || true
  exit $rc' check "$sys" && echo "server database answers with the new password" ||
  failed+=("database server setup")

step "An ordinary user: demo database and the installed program"
in_sys useradd -m -s /bin/bash eczaci
as_user() { chroot "$sys" env -i PATH=/usr/bin:/bin HOME=/home/eczaci USER=eczaci LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 \
              setpriv --reuid=eczaci --regid=eczaci --init-groups "$@"; }
as_user tervalin-demo-database
test -s "$sys/home/eczaci/.local/share/Sarkova/Tervalin/KORV_TERVALIN.FDB"
fb=$(mktemp -d); chmod 0777 "$fb"; mkdir -p "$sys$fb"; mount --bind "$fb" "$sys$fb"
as_user sh -c '
  Xvfb :57 -screen 0 1024x768x24 -fbdir '"$fb"' -nolisten tcp & x=$!
  export DISPLAY=:57 XDG_RUNTIME_DIR=/tmp/runtime-eczaci; mkdir -p -m 0700 $XDG_RUNTIME_DIR
  for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
  openbox & wm=$!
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
convert "xwd:$fb/after.xwd" "$build/check/tervalin-installed.png"
rm -rf "$fb"
echo "red pixels before the barcode: $before, after: $after (picture: build/check/tervalin-installed.png)"
awk -v a="$after" -v b="$before" 'BEGIN { exit !(a > b + 50) }' || { echo "no red rows appeared" >&2; exit 1; }

step "lintian, desktop-file-validate, appstreamcli"
cp "$deb" "$sys/tmp/"
in_sys apt-get install -y -qq --no-install-recommends lintian desktop-file-utils appstream >/dev/null
in_sys lintian --info "/tmp/$(basename "$deb")" | tee "$build/check/lintian.txt"
in_sys sh -c 'lintian /tmp/*.deb | grep "^E:"' && exit 1
in_sys desktop-file-validate /usr/share/applications/tervalin.desktop
in_sys appstreamcli validate --no-net /usr/share/metainfo/com.sarkova.Tervalin.metainfo.xml
if [[ ${#failed[@]} -gt 0 ]]; then step "FAILED: ${failed[*]}"; exit 1; fi
step "All checks passed"
