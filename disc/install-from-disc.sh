#!/bin/sh
# Installs PACKAGE from the .deb files in FOLDER with apt-get, without a
# network: the folder holds the package and everything it needs that a Debian
# 12 system may lack. Runs as root.
#   install-from-disc.sh FOLDER PACKAGE [STEP TOTAL]
# Lines "@@ STEP TOTAL TEXT" report the progress.
set -eu
folder=$1 package=$2 step=${3:-1} total=${4:-2}
export DEBIAN_FRONTEND=noninteractive
echo "@@ $step $total Paketler denetleniyor"
# Only packages the system does not have yet: an installed one, even of
# another version, stays as it is.
set --
new_deps=
for deb in "$folder"/*.deb; do
  name=$(dpkg-deb -f "$deb" Package)
  if [ "$name" = "$package" ]; then
    set -- "$@" "$deb"
  elif ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    set -- "$@" "$deb"
    new_deps="$new_deps $name"
  fi
done
[ $# -gt 0 ] || { echo "No package $package in $folder" >&2; exit 1; }
echo "@@ $((step + 1)) $total Paketler kuruluyor ($# paket)"
apt-get install -y --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$@"
# What came only as a dependency may go again with the package.
[ -z "$new_deps" ] || apt-mark auto $new_deps >/dev/null
echo "$package $(dpkg-query -W -f='${Version}' "$package") kuruldu."
