# Which Debian release this system is, or is built on, and the Firebird server
# series of each release; sourced by the disc's scripts (sh) and by the
# project's scripts.
#   debian_release [ROOT]     bookworm (Debian 12) or trixie (Debian 13), also
#                             for a derivative of either (Pardus 23 is one of
#                             Debian 12); the system in folder ROOT when given
#   firebird_series RELEASE   3.0 on bookworm, 4.0 on trixie

# The code name of a Debian version number ("12", "13.2").
debian_codename_of() {
  case "$1" in
    12 | 12.*) echo bookworm ;;
    13 | 13.*) echo trixie ;;
    14 | 14.*) echo forky ;;
    *) return 1 ;;
  esac
}

debian_release() {
  (
    root=${1:-}
    ID= ID_LIKE= VERSION_CODENAME= DEBIAN_CODENAME=
    if [ -r "$root/etc/os-release" ]; then
      . "$root/etc/os-release"
    elif [ -r "$root/usr/lib/os-release" ]; then
      . "$root/usr/lib/os-release"
    fi
    # Debian itself names its release; a derivative may name its base.
    if [ "$ID" = debian ] && [ -n "$VERSION_CODENAME" ]; then
      echo "$VERSION_CODENAME"
      return 0
    fi
    if [ -n "$DEBIAN_CODENAME" ]; then
      echo "$DEBIAN_CODENAME"
      return 0
    fi
    # Otherwise a derivative of Debian keeps its base's version number in
    # Debian's file ("12.7").
    case " $ID $ID_LIKE " in
      *" debian "*)
        version=
        [ -r "$root/etc/debian_version" ] && read -r version <"$root/etc/debian_version"
        debian_codename_of "$version" && return 0
        ;;
    esac
    echo "${VERSION_CODENAME:-unknown}"
  )
}

firebird_series() {
  case "$1" in
    bookworm) echo 3.0 ;;
    *) echo 4.0 ;;
  esac
}
