#!/usr/bin/env bash
# Builds the Debian package tervalin_*.deb into build/package/ (or $1) from a
# clean copy of the committed and working-tree sources, with
# dpkg-buildpackage -us -uc -b. lintian runs on the result.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(mkdir -p "${1:-$root/build/package}" && cd "${1:-$root/build/package}" && pwd)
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
