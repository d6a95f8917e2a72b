#!/usr/bin/env bash
# The release a system is recognised as (disc/release.sh), on the systems our
# users run: Debian 12 and 13, their derivatives, and what is neither. Each
# case is a system's /etc/os-release and /etc/debian_version in a folder.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../disc/release.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECTED DEBIAN_VERSION OS_RELEASE (DEBIAN_VERSION "-": no such file)
case_() {
  local name=$1 expected=$2 version=$3 os_release=$4 root got
  root=$work/$(printf '%s' "$name" | tr -c 'A-Za-z0-9' _)
  mkdir -p "$root/etc"
  printf '%s\n' "$os_release" >"$root/etc/os-release"
  [[ $version == - ]] || printf '%s\n' "$version" >"$root/etc/debian_version"
  got=$(debian_release "$root")
  if [[ $got == "$expected" ]]; then
    echo "PASS: $name: $got"
  else
    echo "FAIL: $name: expected $expected, got $got"
    failures=$((failures + 1))
  fi
}

case_ "Debian 12" bookworm 12.8 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"
ID=debian
VERSION_ID="12"
VERSION_CODENAME=bookworm'
case_ "Debian 13" trixie 13.1 'ID=debian
VERSION_ID="13"
VERSION_CODENAME=trixie'
case_ "Debian 13 while it was testing" trixie trixie/sid 'ID=debian
VERSION_CODENAME=trixie'
case_ "Pardus 23: its own code name, Debian's version number" bookworm 12.5 'NAME="Pardus"
ID=pardus
ID_LIKE=debian
VERSION_ID="23.2"
VERSION_CODENAME=yirmiuc'
case_ "a derivative that names its base" trixie - 'ID=elsewhere
ID_LIKE=debian
VERSION_CODENAME=sunrise
DEBIAN_CODENAME=trixie'
case_ "a derivative of a derivative" bookworm 12.2 'ID=kiosk
ID_LIKE="pardus debian"
VERSION_CODENAME=kiosk1'
case_ "Ubuntu: Debian's testing name is no Debian release" noble trixie/sid 'ID=ubuntu
ID_LIKE=debian
VERSION_CODENAME=noble
UBUNTU_CODENAME=noble'
case_ "not Debian-like: its version file is not read" leap 12.5 'ID=opensuse-leap
ID_LIKE="suse opensuse"
VERSION_CODENAME=leap'
case_ "no os-release at all" unknown - ''

mkdir -p "$work/usr-lib/usr/lib"
printf 'ID=debian\nVERSION_CODENAME=trixie\n' >"$work/usr-lib/usr/lib/os-release"
got=$(debian_release "$work/usr-lib")
[[ $got == trixie ]] && echo "PASS: only /usr/lib/os-release: $got" ||
  { echo "FAIL: only /usr/lib/os-release: expected trixie, got $got"; failures=$((failures + 1)); }

[[ $(firebird_series bookworm) == 3.0 && $(firebird_series trixie) == 4.0 ]] ||
  { echo "FAIL: Firebird series: bookworm $(firebird_series bookworm), trixie $(firebird_series trixie)"; failures=$((failures + 1)); }
exit $((failures > 0))
