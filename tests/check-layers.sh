#!/usr/bin/env bash
# Checks that no #include runs from a lower layer to a higher one. Every
# source file belongs to a layer by its folder; a quoted include is resolved
# as the compiler does (the file's own folder, then its program's folder,
# then common/) and must name a file of a layer the including layer may use.
# The libraries' links (price_check/CMakeLists.txt, common/CMakeLists.txt)
# enforce the same direction at build time.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"

# The layer of a file, by its path.
layer_of() {
  case $1 in
    common/Keyring.*) echo keyring ;;
    common/ShellOpen.* | common/QtTurkish.*) echo shell ;;
    common/DesktopSession*) echo session ;;
    common/*) echo base ;;
    price_check/core/*) echo core ;;
    price_check/report/*) echo report ;;
    price_check/db/*) echo db ;;
    price_check/platform/*) echo platform ;;
    price_check/*) echo windows ;;
    disc_launcher/core/*) echo launcher-core ;;
    disc_launcher/platform/*) echo launcher-platform ;;
    disc_launcher/*) echo launcher-windows ;;
    disc_setup/*) echo setup ;;
    *) echo unknown ;;
  esac
}

# What each layer may include, its own layer included.
declare -A allowed=(
  [base]="base"
  [session]="base session"
  [keyring]="base session keyring"
  [shell]="base session shell"
  [core]="base core"
  [report]="base core report"
  [db]="base core report db"
  [platform]="base core platform"
  [windows]="base session keyring shell core report db platform windows"
  [launcher-core]="base launcher-core"
  [launcher-platform]="base launcher-core launcher-platform"
  [launcher-windows]="base session shell launcher-core launcher-platform launcher-windows"
  [setup]="base session keyring shell setup"
)

failures=0
while IFS= read -r file; do
  from=$(layer_of "$file")
  program=${file%%/*}
  while IFS= read -r included; do
    target=""
    for candidate in "$(dirname "$file")/$included" "$program/$included" "common/$included"; do
      if [[ -f $candidate ]]; then
        target=$(realpath --relative-to="$root" "$candidate")
        break
      fi
    done
    [[ -n $target ]] || continue # generated (moc) or a system header
    to=$(layer_of "$target")
    if [[ " ${allowed[$from]} " != *" $to "* ]]; then
      echo "$file ($from) includes $target ($to)"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find common price_check disc_launcher disc_setup -name '*.h' -o -name '*.cpp' | sort)

if ((failures)); then
  echo "$failures include(s) against the layers' direction"
  exit 1
fi
echo "every include follows the layers' direction"
