#!/usr/bin/env bash
# Builds Tervalin and starts it on the embedded demo price database, creating
# the database first when there is none.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh"

# Where Tervalin looks when Database/Name is not set (Qt's AppDataLocation).
data=${XDG_DATA_HOME:-$HOME/.local/share}/Sarkova/Tervalin
db=$data/KORV_TERVALIN.FDB
if [[ ! -e "$db" ]]; then
  "$root/database/create-database.sh" "$db" "$root/database/demo_data.sql"
  echo "Demo price database created: $db"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  cat >&2 <<MSG
No display: Tervalin is a desktop program and needs one.
Start it under a virtual X server instead:
  xvfb-run -a -s "-screen 0 1024x768x24" bash scripts/run-tervalin.sh
(package xvfb), or run this command from a desktop session.
MSG
  exit 1
fi
exec "$root/build/price_check/Tervalin"
