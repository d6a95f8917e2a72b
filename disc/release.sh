# Which Debian release this system is, and the Firebird server series of each
# release; sourced by the disc's scripts (sh) and by scripts/make-disc.sh.
#   debian_release            bookworm (Debian 12, Pardus 23) or trixie (Debian 13)
#   firebird_series RELEASE   3.0 on bookworm, 4.0 on trixie

debian_release() {
  (
    . /etc/os-release
    case " ${VERSION_CODENAME:-} ${DEBIAN_CODENAME:-} " in
      *" bookworm "*) echo bookworm ;;
      *" trixie "*) echo trixie ;;
      *)
        # Pardus 23 is built on Debian 12.
        case "${ID:-}:${VERSION_ID:-}" in
          pardus:23*) echo bookworm ;;
          *) echo "${VERSION_CODENAME:-unknown}" ;;
        esac ;;
    esac
  )
}

firebird_series() {
  case "$1" in
    bookworm) echo 3.0 ;;
    *) echo 4.0 ;;
  esac
}
