#!/bin/sh
# Installs PACKAGE with apt-get from the package folder FOLDER of the disc
# (a flat repository: the .deb files and their Packages index), without a
# network: apt sees the disc as its only source, with package lists and a
# cache of its own, so the system's are not touched. Runs as root.
#   install-from-disc.sh FOLDER PACKAGE [STEP TOTAL]
# Lines "@@ STEP TOTAL TEXT" report the progress.
#
# Only what the system lacks is installed: a package already there keeps its
# version, even when the disc has a newer one (PACKAGE itself excepted, so a
# newer disc updates the program). When another program holds the package
# manager (a desktop's automatic updates), apt waits for it, at most
# SARKOVA_APT_LOCK_TIMEOUT seconds (10 minutes).
set -eu
[ -d "$1" ] || { echo "Bu diskte bu sistemin sürümü için paket yok ($1)." >&2; exit 1; }
folder=$(cd "$1" && pwd) package=$2 step=${3:-1} total=${4:-2}
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
lock_wait=${SARKOVA_APT_LOCK_TIMEOUT:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/preferences.d" "$work/lists/partial" "$work/cache/archives/partial"
echo "deb [trusted=yes] file:$folder ./" > "$work/sources.list"
# The disc's versions rank below an installed one (100), except the program's.
cat > "$work/preferences" <<PREFERENCES
Package: $package
Pin: origin ""
Pin-Priority: 500

Package: *
Pin: origin ""
Pin-Priority: 50
PREFERENCES
apt() {
  apt-get -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts" \
    -o Dir::Etc::Preferences="$work/preferences" -o Dir::Etc::PreferencesParts="$work/preferences.d" \
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root \
    -o DPkg::Lock::Timeout="$lock_wait" "$@"
}
# Runs apt, its output shown and kept; a lock that stayed taken is named.
run_apt() {
  (set +e; apt "$@" 2>&1; echo $? > "$work/status") | tee "$work/apt.log"
  status=$(cat "$work/status")
  [ "$status" = 0 ] && return 0
  if grep -q "Could not get lock\|Unable to acquire the dpkg frontend lock" "$work/apt.log"; then
    echo "Paket yöneticisini başka bir program (örneğin otomatik güncelleme) kullanıyor;" \
         "$lock_wait saniye beklendi. O program bitince kurulumu yeniden başlatın." >&2
  fi
  exit "$status"
}
echo "@@ $step $total Paketler denetleniyor"
run_apt update
echo "@@ $((step + 1)) $total Paketler kuruluyor"
run_apt install -y --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$package"
echo "$package $(dpkg-query -W -f='${Version}' "$package") kuruldu."
