#!/usr/bin/env bash
# Builds the Debian package tervalin_*.deb for this system's release into
# build/package/RELEASE/ (bookworm, trixie; or into $1) from a clean copy of
# the committed and working-tree sources, with dpkg-buildpackage -us -uc -b.
# lintian runs on the result. (scripts/check-install.sh builds it in a clean
# system of each release.)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/disc/release.sh"
dest=${1:-$root/build/package/$(debian_release)}
out=$(mkdir -p "$dest" && cd "$dest" && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
src=$out/tervalin-$version
rm -rf "$src" "$out"/tervalin_*
mkdir -p "$src"
# Everything git knows of, as it is in the working tree (no build folders).
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src")
(cd "$src" && dpkg-buildpackage -us -uc -b)
rm -rf "$src"
lintian --info "$out"/tervalin_"${version}"_*.changes || { echo "lintian found errors" >&2; exit 1; }
ls "$out"/tervalin_*.deb
