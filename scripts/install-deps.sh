#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing needs.
#   install-deps.sh build|run|test|bench|package|disc|check ...
# Runs apt-get only when a package is missing; uses sudo when not root.
set -euo pipefail

# Each release's Firebird: the embedded engine and the tools of the client
# library's (libfbclient2) own version, Firebird 3.0 on Debian 12 and 4.0 on
# Debian 13, so that the program and the tools make and open database files
# of one on-disk version.
. "$(dirname "${BASH_SOURCE[0]}")/../disc/release.sh"
# Debian 13 also carries Firebird 3.0's server beside 4.0's: the tests reach
# both, the one the disc installs on Debian 12 included (its package needs
# firebird3.0-utils but does not pull it in).
firebird=$(firebird_series "$(debian_release)")
other_servers=()
[[ $firebird == 3.0 ]] || other_servers=(firebird3.0-server firebird3.0-utils)

build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev qtkeychain-qt6-dev libgl-dev
       firebird-dev libfbclient2 "firebird$firebird-server-core" "firebird$firebird-utils" libx11-dev libcups2-dev libwayland-dev fonts-liberation2)
run=(xauth xdg-utils qt6-translations-l10n)
test=(desktop-file-utils appstream locales openbox x11-utils xvfb xauth x11-xserver-utils xdotool poppler-utils dbus dbus-x11
      gnome-keyring libsecret-tools "firebird$firebird-server" "${other_servers[@]}" procps pulseaudio pulseaudio-utils cups-daemon cups-client
      cups-filters qt6-translations-l10n at-spi2-core xdg-utils iproute2 util-linux
      sway xwayland wtype mutter qt6-wayland clang-format pkexec python3)
# valgrind: callgrind counts the instructions of a scan (and its header the
# counting mode of the bench is built with).
bench=(libbenchmark-dev "firebird$firebird-server" python3 python3-matplotlib valgrind)
# The Debian package, the disc image, the install check in a clean system.
package=(debhelper dpkg-dev lintian desktop-file-utils appstream)
disc=(xorriso patchelf qt6-base-dev-tools dpkg-dev)
check=(debootstrap xorriso imagemagick iproute2 util-linux lintian desktop-file-utils appstream python3 xvfb xauth xdotool)

want=()
for group in "$@"; do
  case "$group" in
    build) want+=("${build[@]}") ;;
    run) want+=("${build[@]}" "${run[@]}") ;;
    test) want+=("${build[@]}" "${test[@]}") ;;
    bench) want+=("${build[@]}" "${bench[@]}") ;;
    package) want+=("${build[@]}" "${package[@]}") ;;
    disc) want+=("${build[@]}" "${disc[@]}") ;;
    check) want+=("${check[@]}") ;;
    *) echo "install-deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# The tests run under the Turkish locale of our users; it must exist.
need_locale=0
if [[ " $* " == *" test "* ]] && ! locale -a 2>/dev/null | grep -qix 'tr_TR.utf-\?8'; then
  need_locale=1
fi
[[ ${#missing[@]} -eq 0 && $need_locale == 0 ]] && exit 0

sudo=()
if [[ $(id -u) != 0 ]]; then
  command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}): run as root or install sudo." >&2; exit 1; }
  sudo=(sudo)
fi
# Another program may hold apt's locks (a desktop's automatic updates, another
# apt-get): wait for it, at most APT_LOCK_TIMEOUT seconds (10 minutes).
lock_wait=${APT_LOCK_TIMEOUT:-600}
apt_get() { # ARGUMENTS...: apt-get, waiting for the locks
  local deadline=$((SECONDS + lock_wait)) out status
  while true; do
    # apt-get install waits for the package manager's lock by itself;
    # apt-get update does not wait for the lock of the package lists.
    out=$("${sudo[@]}" env LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1) && status=0 || status=$?
    [[ -n $out ]] && printf '%s\n' "$out"
    [[ $status == 0 ]] && return 0
    grep -q "Could not get lock\|Unable to acquire the dpkg frontend lock\|Unable to lock directory" <<<"$out" ||
      return $status
    if (( SECONDS >= deadline )); then
      echo "install-deps.sh: another program (automatic updates?) has held apt's lock for $lock_wait s;" \
           "run this again when it has finished." >&2
      return $status
    fi
    echo "install-deps.sh: apt is busy with another program; trying again in 10 s"
    sleep 10
  done
}
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
  # The server package starts its service on install; the programs and tests
  # use the embedded engine or a server of their own.
  for server in $(printf '%s\n' "${missing[@]}" | sed -n 's/^\(firebird[0-9.]*\)-server$/\1/p'); do
    "${sudo[@]}" service "$server" stop >/dev/null 2>&1 || true
  done
fi
if [[ $need_locale == 1 ]]; then
  echo "Generating the locale tr_TR.UTF-8"
  "${sudo[@]}" localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
fi
