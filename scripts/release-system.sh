#!/usr/bin/env bash
# A clean Debian system of a given release in a folder, for checks that must
# see what a new computer of that release sees. Needs root and Debian's
# package mirror ($DEBIAN_MIRROR).
#   release-system.sh make   RELEASE DIR    debootstrap RELEASE into DIR (kept: nothing happens when DIR exists)
#   release-system.sh mount  DIR            mount /proc, /sys, /dev, /dev/pts, /dev/shm inside; resolv.conf
#   release-system.sh umount DIR            undo mount
#   release-system.sh run    DIR CMD ...    run CMD inside as root, with a clean environment
#   release-system.sh shell  DIR            a root shell inside (mounts first, unmounts after)
# Other scripts may also source it and call release_make, release_mount,
# release_umount and release_run themselves.
set -euo pipefail

release_mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

release_make() { # release_make RELEASE DIR
  local release=$1 dir=$2
  [[ -d $dir ]] && return 0
  rm -rf "$dir.tmp"
  mkdir -p "$(dirname "$dir")"
  debootstrap "$release" "$dir.tmp" "$release_mirror"
  echo "deb $release_mirror $release main" > "$dir.tmp/etc/apt/sources.list"
  # Services installed inside must not start: the host's own are the ones running.
  printf '#!/bin/sh\nexit 101\n' > "$dir.tmp/usr/sbin/policy-rc.d"
  chmod +x "$dir.tmp/usr/sbin/policy-rc.d"
  mv "$dir.tmp" "$dir"
}

release_mount() { # release_mount DIR
  local dir=$1
  mountpoint -q "$dir/proc" || mount -t proc proc "$dir/proc"
  mountpoint -q "$dir/sys" || mount --bind /sys "$dir/sys"
  mountpoint -q "$dir/dev" || mount --bind /dev "$dir/dev"
  mountpoint -q "$dir/dev/pts" || mount --bind /dev/pts "$dir/dev/pts"
  mkdir -p "$dir/dev/shm"
  mountpoint -q "$dir/dev/shm" || mount -t tmpfs -o mode=1777 shm "$dir/dev/shm"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
}

release_umount() { # release_umount DIR
  local dir=$1 m
  for m in dev/shm dev/pts dev sys proc; do
    if mountpoint -q "$dir/$m"; then umount "$dir/$m" 2>/dev/null || umount -l "$dir/$m"; fi
  done
}

release_run() { # release_run DIR CMD ...
  local dir=$1; shift
  chroot "$dir" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive "$@"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  [[ $(id -u) == 0 ]] || { echo "release-system.sh needs root (debootstrap, mount, chroot)" >&2; exit 1; }
  cmd=${1:?usage: release-system.sh make RELEASE DIR | mount DIR | umount DIR | run DIR CMD ... | shell DIR}
  shift
  case "$cmd" in
    make) release_make "${1:?release}" "${2:?folder}" ;;
    mount) release_mount "${1:?folder}" ;;
    umount) release_umount "${1:?folder}" ;;
    run) dir=${1:?folder}; shift; release_run "$dir" "$@" ;;
    shell)
      dir=${1:?folder}
      release_mount "$dir"
      trap 'release_umount "$dir"' EXIT
      release_run "$dir" bash -l
      ;;
    *) echo "release-system.sh: unknown command '$cmd'" >&2; exit 2 ;;
  esac
fi
