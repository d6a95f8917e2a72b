#!/bin/sh
# Installs PACKAGE with apt-get from the package folder FOLDER of the disc
# (a flat repository: the .deb files and their Packages index), without a
# network: apt sees the disc as its only source, picks what the system lacks
# from it and leaves what is installed as it is. Runs as root.
#   install-from-disc.sh FOLDER PACKAGE [STEP TOTAL]
# Lines "@@ STEP TOTAL TEXT" report the progress.
set -eu
folder=$(cd "$1" && pwd) package=$2 step=${3:-1} total=${4:-2}
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial"
echo "deb [trusted=yes] file:$folder ./" > "$work/sources.list"
apt() {
  apt-get -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts" \
    -o Dir::State::Lists="$work/lists" -o APT::Sandbox::User=root "$@"
}
echo "@@ $step $total Paketler denetleniyor"
apt update
echo "@@ $((step + 1)) $total Paketler kuruluyor"
apt install -y --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$package"
echo "$package $(dpkg-query -W -f='${Version}' "$package") kuruldu."
