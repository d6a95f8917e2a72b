#!/usr/bin/env bash
# Creates a price database with the server's own tools in embedded mode.
#   create-database.sh DATABASE_FILE [DATA.sql ...]
# The schema and the equivalents procedure always go in; each data script
# follows in order. An existing file is left alone unless --force comes first.
set -euo pipefail
# The Firebird tools compare their keywords with the C library's case rules;
# under a Turkish character type "i" upper-cases to "İ" and they fail
# ("Unknown switch: -i"). Messages of this script are not localised.
export LC_ALL=C.UTF-8
force=0
if [[ "${1:-}" == "--force" ]]; then force=1; shift; fi
db=${1:?usage: create-database.sh [--force] DATABASE_FILE [DATA.sql ...]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ -e "$db" ]]; then
  if [[ $force == 0 ]]; then echo "$db exists; kept"; exit 0; fi
  rm -f "$db"
fi
mkdir -p "$(dirname "$db")"
db=$(cd "$(dirname "$db")" && pwd)/$(basename "$db")
# An ordinary user cannot use the engine's system lock folder.
if [[ -z "${FIREBIRD_LOCK:-}" && $(id -u) != 0 ]]; then
  runtime=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -un)}
  mkdir -p -m 0700 "$runtime" "$runtime/firebird-lock"
  export FIREBIRD_LOCK=$runtime/firebird-lock
fi
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
{
  printf "CREATE DATABASE '%s' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254;\n" "${db//\'/\'\'}"
  cat "$here/schema.sql" "$here/procedure.sql"
  for f in "$@"; do
    # Data made by the generator procedure: it goes in first.
    if grep -q 'DEMO_URET' "$f"; then cat "$here/generator.sql"; fi
    cat "$f"
  done
} > "$tmp"
isql-fb -q -bail -ch UTF8 -i "$tmp"
