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

# The layer of a file, by its path, into $layer.
layer_of() {
  case $1 in
    common/Keyring.*) layer=keyring ;;
    common/ShellOpen.* | common/QtTurkish.*) layer=shell ;;
    common/DesktopSession*) layer=session ;;
    common/*) layer=base ;;
    price_check/core/*) layer=core ;;
    price_check/report/*) layer=report ;;
    price_check/db/*) layer=db ;;
    price_check/platform/*) layer=platform ;;
    price_check/widgets/*) layer=widgets ;;
    price_check/preview/*) layer=preview ;;
    price_check/UnitMenu.* | price_check/UnitGenel.* | price_check/FrReport.* | price_check/QueryReportData.h)
      layer=mainwindow ;;
    price_check/*) layer=windows ;;
    disc_launcher/core/*) layer=launcher-core ;;
    disc_launcher/platform/*) layer=launcher-platform ;;
    disc_launcher/*) layer=launcher-windows ;;
    disc_setup/*) layer=setup ;;
    *) layer=unknown ;;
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
  # The widgets and the preview know nothing of the windows, the
  # application object or the database: they show rows (core/RowSet.h)
  # whatever reads them.
  [widgets]="base core report platform widgets"
  [preview]="base core report platform widgets preview"
  # The main window talks to its price catalogue (core/PriceCatalogue.h),
  # never to the database's queries: of db/ it names only the catalogue it
  # makes (see below).
  [mainwindow]="base session keyring shell core report platform widgets preview windows mainwindow"
  [windows]="base session keyring shell core report db platform widgets preview windows mainwindow"
  [launcher-core]="base launcher-core"
  [launcher-platform]="base launcher-core launcher-platform"
  [launcher-windows]="base session shell launcher-core launcher-platform launcher-windows"
  [setup]="base session keyring shell setup"
)

failures=0
while IFS= read -r line; do
  file=${line%%:*}
  included=${line#*:}
  included=${included#*\"}
  included=${included%%\"*}
  layer_of "$file"
  from=$layer
  target=""
  for candidate in "${file%/*}/$included" "${file%%/*}/$included" "common/$included"; do
    if [[ -f $candidate ]]; then
      target=$candidate
      break
    fi
  done
  [[ -n $target ]] || continue # generated (moc) or a system header
  layer_of "$target"
  to=$layer
  [[ $from == mainwindow && $target == price_check/db/FirebirdCatalogue.h ]] && continue
  if [[ " ${allowed[$from]} " != *" $to "* ]]; then
    echo "$file ($from) includes $target ($to)"
    failures=$((failures + 1))
  fi
done < <(find common price_check disc_launcher disc_setup \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
         xargs -0 grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"')

if ((failures)); then
  echo "$failures include(s) against the layers' direction"
  exit 1
fi
echo "every include follows the layers' direction"
