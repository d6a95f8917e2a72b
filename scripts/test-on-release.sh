#!/usr/bin/env bash
# Runs the test command (scripts/test.sh) in a clean Debian system of another release,
# as a new user on a new computer of that release would. Needs root and
# Debian's package mirror.
#   test-on-release.sh [--clean] [--as-user] RELEASE [COMMAND ...]
# RELEASE is a Debian code name (trixie for Debian 13, bookworm for 12).
# The clean system is made once with debootstrap and kept in
# $RELEASE_SYSTEMS/RELEASE/base (default build/releases); the tests run in a
# copy of it, RELEASE/system, which is kept between runs with what the test
# command installed and built (--clean starts again from the clean system).
# Downloaded packages are kept in RELEASE/apt-archives.
# The working tree's files (tracked and untracked, not ignored ones) are
# copied to /root/tervalin inside, beside the build folders of earlier runs.
# COMMAND defaults to `bash scripts/test.sh`; for example
#   test-on-release.sh trixie bash -c 'scripts/install-deps.sh test && scripts/build.sh && cd build && ctest -j2'
# With --as-user the command runs afterwards once more as an ordinary user
# (tester, with its own copy in /home/tester/tervalin), after the root run has
# installed what it needs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/release-system.sh"
clean=0 as_user=0
while [[ ${1:-} == --* ]]; do
  case "$1" in
    --clean) clean=1 ;;
    --as-user) as_user=1 ;;
    *) echo "test-on-release.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
release=${1:?usage: test-on-release.sh [--clean] [--as-user] RELEASE [COMMAND ...]}
shift
command=("$@")
[[ ${#command[@]} -gt 0 ]] || command=(bash scripts/test.sh)
[[ $(id -u) == 0 ]] || { echo "test-on-release.sh needs root (debootstrap, mount, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || "$root/scripts/install-deps.sh" check

systems=${RELEASE_SYSTEMS:-$root/build/releases}
base=$systems/$release/base
sys=$systems/$release/system
release_make "$release" "$base"
trap 'release_umount "$sys"' EXIT
if [[ $clean == 1 || ! -d $sys ]]; then
  umount "$sys/var/cache/apt/archives" 2>/dev/null || true
  release_umount "$sys"
  rm -rf "$sys"
  cp -a "$base" "$sys"
fi
release_mount "$sys"
# Packages downloaded once are kept beside the clean system, for the next
# copy of it.
mkdir -p "$systems/$release/apt-archives/partial"
mountpoint -q "$sys/var/cache/apt/archives" ||
  mount --bind "$systems/$release/apt-archives" "$sys/var/cache/apt/archives"
trap 'umount "$sys/var/cache/apt/archives" 2>/dev/null || true; release_umount "$sys"' EXIT

copy_tree() { # copy_tree DEST: the working tree's files, build folders kept
  local dest=$1 stage f
  stage=$(mktemp -d)
  # (a tracked file deleted in the working tree is left out)
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    tar -C "$root" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$stage" -xf -
  mkdir -p "$dest"
  # Files gone from the working tree go from the copy too.
  (cd "$dest" && find . \( -path ./build -o -path './build-*' \) -prune -o \( -type f -o -type l \) -print0) |
    while IFS= read -r -d '' f; do [[ -e $stage/$f || -L $stage/$f ]] || rm -f "$dest/$f"; done
  # Only changed files are copied, and they get the time of copying: the
  # builds inside rebuild what changed since their last run, whatever the
  # file's time in the working tree.
  (cd "$stage" && find . \( -type f -o -type l \) -print0) |
    while IFS= read -r -d '' f; do
      if ! cmp -s "$stage/$f" "$dest/$f"; then
        mkdir -p "$(dirname "$dest/$f")"
        rm -f "$dest/$f"
        cp -P --preserve=mode "$stage/$f" "$dest/$f"
      fi
    done
  rm -rf "$stage"
}

. "$sys/etc/os-release"
echo "=== Debian $VERSION_ID ($VERSION_CODENAME) in $sys: ${command[*]}"
copy_tree "$sys/root/tervalin"
start=$(date +%s)
status=0
release_run "$sys" sh -c 'cd /root/tervalin && exec "$@"' sh "${command[@]}" || status=$?
echo "=== as root: exit $status after $(( $(date +%s) - start )) s"

if [[ $as_user == 1 ]]; then
  release_run "$sys" sh -c 'id tester >/dev/null 2>&1 || useradd -m -s /bin/bash tester'
  copy_tree "$sys/home/tester/tervalin"
  release_run "$sys" chown -R tester:tester /home/tester/tervalin
  ustart=$(date +%s)
  ustatus=0
  release_run "$sys" setpriv --reuid=tester --regid=tester --init-groups \
    env HOME=/home/tester USER=tester LOGNAME=tester sh -c 'cd ~/tervalin && exec "$@"' sh "${command[@]}" || ustatus=$?
  echo "=== as an ordinary user: exit $ustatus after $(( $(date +%s) - ustart )) s"
  [[ $ustatus == 0 ]] || status=$ustatus
fi
exit $status
