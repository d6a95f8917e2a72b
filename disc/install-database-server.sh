#!/bin/sh
# Installs this Debian release's Firebird server from the disc (Firebird 3.0
# on Debian 12, 4.0 on Debian 13), creates the price database on it and sets
# or keeps the SYSDBA password. Runs as root; standard input holds the
# password (first line) and "change" or "keep" (second line), and the
# password goes nowhere but to the server.
#   install-database-server.sh DISC_FOLDER
# A server that was set up before (its security database exists) keeps its
# password unless "change" is given: the given password must then be the
# current one, and is only checked. Line "@@ database ADDRESS" names the price
# database for the workstation's settings; "@@ password-changed" says that a
# password the other workstations may hold was replaced.
set -eu
disc=$1
export LC_ALL=C.UTF-8
. "$disc/setup/release.sh"
release=$(debian_release)
series=$(firebird_series "$release")
packages=$disc/packages/$release/database-server
server=firebird$series-server
service=firebird$series
data=/var/lib/firebird/$series/data
database=$data/KORV_TERVALIN.FDB
security=/var/lib/firebird/$series/system/security${series%%.*}.fdb
generated=/etc/firebird/$series/SYSDBA.password
IFS= read -r password || true
IFS= read -r mode || true
[ -n "$password" ] || { echo "No password given." >&2; exit 1; }
[ -d "$packages" ] || {
  echo "Bu diskte bu sistemin sürümü ($release) için veritabanı sunucusu paketleri yok." >&2
  exit 1
}
# The server refuses a login whose password holds characters beyond ASCII,
# although it lets one be set: such a password would lock the user out.
case "$password" in
  *[!\ -~]*) echo "The password may hold only ASCII letters, digits and signs." >&2; exit 1 ;;
esac
# In the statements below a quote is written twice.
quoted=$(printf '%s' "$password" | sed "s/'/''/g")
set_before= keep=
[ -e "$security" ] && set_before=1
if [ -n "$set_before" ] && [ "$mode" != change ]; then
  keep=1
  echo "The server was set up before: its SYSDBA password is kept and only checked."
fi

"$disc/setup/install-from-disc.sh" "$packages" "$server" 1 6

# The embedded engine's work below keeps its lock files apart from the
# server's, so that none of them is left owned by root where the server looks.
lock=$(mktemp -d)
trap 'rm -rf "$lock"' EXIT
export FIREBIRD_LOCK="$lock"

echo "@@ 3 6 Veritabanı sunucusu durduruluyor"
service "$service" stop >/dev/null 2>&1 || true

echo "@@ 4 6 Fiyat veritabanı oluşturuluyor"
if [ -e "$database" ]; then
  echo "$database already exists; kept."
else
  "$disc/setup/database/create-database.sh" "$database"
fi
chown firebird:firebird "$database"
chmod 0660 "$database"

if [ -n "$keep" ]; then
  echo "@@ 5 6 SYSDBA şifresi korunuyor"
else
  echo "@@ 5 6 SYSDBA şifresi ayarlanıyor"
  printf "CONNECT '%s' USER 'SYSDBA';\nCREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" \
    "$security" "$quoted" | isql-fb -q -bail
  chown firebird:firebird "$security"
  # The package keeps the password it made at installation in a file; it is
  # no longer the password, and ours is kept in no file.
  if [ -f "$generated" ]; then
    sed -i 's/^ISC_PASSWORD=.*/ISC_PASSWORD=/' "$generated"
  fi
fi

echo "@@ 6 6 Veritabanı sunucusu başlatılıyor"
unset FIREBIRD_LOCK
# The server's lock folder is made at boot by systemd-tmpfiles; a system that
# has not booted since (or has no systemd) lacks it, and the server then takes
# connections it cannot serve.
install -d -o firebird -g firebird -m 0770 /tmp/firebird
service "$service" start
tries=0
# isql's own CONNECT statement does not read a doubled quote in a password;
# the password reaches it through its environment instead (readable by root
# only), never on a command line.
until echo "SELECT COUNT(*) FROM RDB\$PROCEDURES WHERE RDB\$PROCEDURE_NAME = 'STOK_KAMU_GRUP_FIYAT';" |
        ISC_USER=SYSDBA ISC_PASSWORD=$password timeout 20 isql-fb -q -bail "localhost:$database" \
          > "$lock/answer" 2>&1; do
  if grep -q "SQLSTATE = 28000" "$lock/answer"; then
    echo "Girilen şifre, sunucunun şimdiki SYSDBA şifresi değil; şifre değiştirilmedi. Şimdiki" \
         "şifreyi girin ya da şifreyi değiştirmeyi seçin." >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ $tries -ge 10 ]; then
    cat "$lock/answer" >&2
    echo "The server does not answer on localhost." >&2
    exit 1
  fi
  sleep 1
done
echo "Fiyat veritabanı sunucuda hazır: localhost:$database"
echo "@@ database localhost:$database"
if [ -n "$set_before" ] && [ -z "$keep" ]; then
  echo "@@ password-changed"
fi
