#!/bin/sh
# Installs the Firebird 3 server from the disc, sets the SYSDBA password and
# creates the price database on the server. Runs as root; the password is the
# first line of standard input and goes nowhere but to the server.
#   install-database-server.sh DISC_FOLDER
set -eu
disc=$1
export LC_ALL=C.UTF-8
data=/var/lib/firebird/3.0/data
database=$data/KORV_TERVALIN.FDB
security=/var/lib/firebird/3.0/system/security3.fdb
IFS= read -r password || true
[ -n "$password" ] || { echo "No password given." >&2; exit 1; }
# The server refuses a login whose password holds characters beyond ASCII,
# although it lets one be set: such a password would lock the user out.
case "$password" in
  *[!\ -~]*) echo "The password may hold only ASCII letters, digits and signs." >&2; exit 1 ;;
esac
# In the statements below a quote is written twice.
quoted=$(printf '%s' "$password" | sed "s/'/''/g")

"$disc/setup/install-from-disc.sh" "$disc/packages/database-server" firebird3.0-server 1 6

# The embedded engine's work below keeps its lock files apart from the
# server's, so that none of them is left owned by root where the server looks.
lock=$(mktemp -d)
trap 'rm -rf "$lock"' EXIT
export FIREBIRD_LOCK="$lock"

echo "@@ 3 6 Veritabanı sunucusu durduruluyor"
service firebird3.0 stop >/dev/null 2>&1 || true

echo "@@ 4 6 Fiyat veritabanı oluşturuluyor"
if [ -e "$database" ]; then
  echo "$database already exists; kept."
else
  "$disc/setup/database/create-database.sh" "$database"
fi
chown firebird:firebird "$database"
chmod 0660 "$database"

echo "@@ 5 6 SYSDBA şifresi ayarlanıyor"
printf "CONNECT '%s' USER 'SYSDBA';\nCREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" \
  "$security" "$quoted" | isql-fb -q -bail
chown firebird:firebird "$security"
# The package keeps the password it made at installation in a file; it is no
# longer the password, and ours is kept in no file.
if [ -f /etc/firebird/3.0/SYSDBA.password ]; then
  sed -i 's/^ISC_PASSWORD=.*/ISC_PASSWORD=/' /etc/firebird/3.0/SYSDBA.password
fi

echo "@@ 6 6 Veritabanı sunucusu başlatılıyor"
unset FIREBIRD_LOCK
# The server's lock folder is made at boot by systemd-tmpfiles; a system that
# has not booted since (or has no systemd) lacks it, and the server then takes
# connections it cannot serve.
install -d -o firebird -g firebird -m 0770 /tmp/firebird
service firebird3.0 start
tries=0
# isql's own CONNECT statement does not read a doubled quote in a password;
# the password reaches it through its environment instead (readable by root
# only), never on a command line.
until echo "SELECT COUNT(*) FROM RDB\$PROCEDURES WHERE RDB\$PROCEDURE_NAME = 'STOK_KAMU_GRUP_FIYAT';" |
        ISC_USER=SYSDBA ISC_PASSWORD=$password timeout 20 isql-fb -q -bail "localhost:$database" >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ $tries -ge 10 ]; then
    echo "The server does not answer on localhost." >&2
    exit 1
  fi
  sleep 1
done
echo "Fiyat veritabanı sunucuda hazır: localhost:$database"
