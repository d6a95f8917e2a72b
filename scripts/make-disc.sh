#!/usr/bin/env bash
# Makes the installation disc image build/Sarkova.iso (ISO 9660 with Rock
# Ridge and Joliet, by xorriso) from the build and the packages:
#   Pimbaro               the launcher, with the libraries it needs in lib/
#                         and Qt's plugins in plugins/ (qt.conf says where)
#   Setup.Exe             installs the tervalin package from
#                         packages/RELEASE/program
#   IbWin32Setup/IBWin32Setup.EXE SARKOVDB
#                         installs the release's Firebird server (3.0 on
#                         Debian 12, 4.0 on Debian 13) from
#                         packages/RELEASE/database-server, sets or keeps the
#                         SYSDBA password, creates the price database
#   setup/                the setup window and the scripts that run as root
#   kullanim.md, images/  the user's guide (docs/) and its pictures
# One folder packages/RELEASE/ for every release with a package in
# build/package/RELEASE/ (bookworm, trixie); the setups take the one of the
# system they run on (setup/release.sh).
# Needs bash scripts/build.sh and bash scripts/build-package.sh first, and
# Debian's package mirror ($DEBIAN_MIRROR): each release's packages are
# fetched with apt-get download, with package lists of its own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
. "$root/disc/release.sh"
releases=()
for dir in "$build"/package/*/; do
  compgen -G "$dir/tervalin_*.deb" >/dev/null && releases+=("$(basename "$dir")")
done
[[ ${#releases[@]} -gt 0 ]] || { echo "No package: run scripts/build-package.sh first" >&2; exit 1; }
tree=$build/disc-image
iso=${1:-$build/Sarkova.iso}
rm -rf "$tree"
mkdir -p "$tree"/{lib,plugins,setup/database,IbWin32Setup}

# Programs and their libraries. A Debian 12 or 13 desktop has the C and C++
# runtime, X11, OpenGL (GLX, EGL), fontconfig, GLib, D-Bus, PulseAudio and
# GStreamer; the rest (Qt above all) travels on the disc. Of Qt's image
# plugins: GIF for the launcher's pictures, ICO for its window icon.
install -m 0755 "$build/disc/Pimbaro" "$tree/Pimbaro"
install -m 0755 "$build/disc_setup/SetupWindow" "$tree/setup/SetupWindow"
qtplugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
for dir in platforms xcbglintegrations multimedia platforminputcontexts imageformats; do
  [[ -d $qtplugins/$dir ]] || continue
  mkdir -p "$tree/plugins/$dir"
  for so in "$qtplugins/$dir"/*.so; do
    case "$so" in
      */platforms/libqxcb.so|*/platforms/libqoffscreen.so|*/xcbglintegrations/*|*/multimedia/*|\
      */platforminputcontexts/libcomposeplatforminputcontextplugin.so|*/imageformats/libqico.so|\
      */imageformats/libqgif.so) ;;
      *) continue ;;
    esac
    install -m 0644 "$so" "$tree/plugins/$dir/"
  done
done
system_lib='^(libc|libm|libdl|libpthread|librt|libresolv|ld-linux-x86-64|libstdc\+\+|libgcc_s|libX11|libX11-xcb|libXau|libXdmcp|libxcb|libGL|libGLX|libEGL|libGLdispatch|libfontconfig|libfreetype|libexpat|libpng16|libz|libbrotli.*|libglib-2\.0|libgobject-2\.0|libgmodule-2\.0|libgio-2\.0|libdbus-1|libsystemd|libgst.*|liborc-0\.4|libpulse.*|libasound|libffi|libpcre2-8|libmount|libblkid|libselinux|libuuid|liblzma|libzstd|liblz4|libcap|libgcrypt|libgpg-error|libbsd|libmd)\.so'
elves=("$tree/Pimbaro" "$tree/setup/SetupWindow")
while IFS= read -r -d '' so; do elves+=("$so"); done < <(find "$tree/plugins" -name '*.so' -print0)
declare -A seen=()
queue=("${elves[@]}")
while [[ ${#queue[@]} -gt 0 ]]; do
  f=${queue[0]}; queue=("${queue[@]:1}")
  while read -r name path; do
    [[ -n "$path" && "$path" != "not" ]] || { echo "missing library $name for $f" >&2; exit 1; }
    [[ "$name" =~ $system_lib ]] && continue
    [[ -n "${seen[$name]:-}" ]] && continue
    seen[$name]=1
    install -m 0644 "$path" "$tree/lib/$name"
    queue+=("$tree/lib/$name")
  done < <(ldd "$f" | awk '/=>/ { print $1, $3 }')
done
# Each program and plugin finds the libraries beside it on the disc.
patchelf --set-rpath '$ORIGIN/lib' "$tree/Pimbaro"
patchelf --set-rpath '$ORIGIN/../lib' "$tree/setup/SetupWindow"
for so in "$tree"/lib/*.so*; do patchelf --set-rpath '$ORIGIN' "$so"; done
for so in "$tree"/plugins/*/*.so; do patchelf --set-rpath '$ORIGIN/../../lib' "$so"; done
printf '[Paths]\nPrefix=.\nPlugins=plugins\nLibraries=lib\n' > "$tree/qt.conf"
printf '[Paths]\nPrefix=..\nPlugins=plugins\nLibraries=lib\n' > "$tree/setup/qt.conf"

# The two setups and what they run.
install -m 0755 "$root/disc/Setup.Exe" "$tree/Setup.Exe"
install -m 0755 "$root/disc/IBWin32Setup.EXE" "$tree/IbWin32Setup/IBWin32Setup.EXE"
install -m 0755 "$root/disc/install-from-disc.sh" "$root/disc/install-database-server.sh" "$tree/setup/"
install -m 0644 "$root/disc/release.sh" "$tree/setup/"
install -m 0755 "$root/database/create-database.sh" "$tree/setup/database/"
install -m 0644 "$root/database/schema.sql" "$root/database/procedure.sql" "$tree/setup/database/"
# The user's guide beside the setups, its pictures where it looks for them.
install -m 0644 "$root/docs/kullanim.md" "$tree/kullanim.md"
install -d "$tree/images"
install -m 0644 "$root"/docs/images/*.png "$tree/images/"

# Each release's packages, with everything they need that is not on every
# Debian system of that release (priorities required and important are).
# apt reads the release's lists from the mirror into a folder of its own,
# beside an empty list of installed packages.
apt_release() { # RELEASE apt-get|apt-cache ARGUMENTS...
  local release=$1 tool=$2; shift 2
  local dir=$build/disc-apt/$release
  "$tool" -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/parts" \
    -o Dir::Etc::Preferences="$dir/preferences" -o Dir::Etc::PreferencesParts="$dir/parts" \
    -o Dir::State::Lists="$dir/lists" -o Dir::State::status="$dir/status" -o Dir::Cache="$dir/cache" \
    -o APT::Sandbox::User=root "$@"
}
fetch() { # RELEASE FOLDER PACKAGE...
  local release=$1 folder=$2; shift 2
  local names
  names=$(apt_release "$release" apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
            --no-breaks --no-replaces --no-enhances "$@" | grep -v '^ ' | grep -v '^<' | sort -u)
  names=$(apt_release "$release" apt-cache show --no-all-versions $names |
          awk '/^Package:/ { p = $2 } /^Priority:/ { if ($2 != "required" && $2 != "important") print p }' | sort -u)
  (cd "$folder" && apt_release "$release" apt-get download -q $names >/dev/null)
}
for release in "${releases[@]}"; do
  dir=$build/disc-apt/$release
  rm -rf "$dir"
  mkdir -p "$dir"/{parts,lists/partial,cache/archives/partial}
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $release main" > "$dir/sources.list"
  : > "$dir/status"; : > "$dir/preferences"
  apt_release "$release" apt-get update -qq
  deb=$(ls "$build/package/$release"/tervalin_*.deb | head -1)
  mkdir -p "$tree/packages/$release"/{program,database-server}
  program_deps=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*//; s/ //g' | grep -v '^$')
  fetch "$release" "$tree/packages/$release/program" $program_deps
  install -m 0644 "$deb" "$tree/packages/$release/program/"
  fetch "$release" "$tree/packages/$release/database-server" "firebird$(firebird_series "$release")-server"
  echo "$release: $(ls "$tree/packages/$release/program" | wc -l) program packages," \
       "$(ls "$tree/packages/$release/database-server" | wc -l) database server packages"
done
# Each folder is a flat repository that apt reads from the disc.
for folder in "$tree"/packages/*/*/; do
  (cd "$folder" && dpkg-scanpackages -m . /dev/null > Packages 2>/dev/null)
done

xorriso -as mkisofs -quiet -R -J -joliet-long -V SARKOVA -o "$iso" "$tree"
echo "$iso ($(du -h "$iso" | cut -f1))"
