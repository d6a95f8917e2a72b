#!/usr/bin/env bash
# cups-server.sh COMMAND [ARG...]
# Runs COMMAND with a private CUPS print server: its own configuration, spool,
# logs and socket in a temporary folder, and one PDF queue "Tervalin_PDF"
# (CUPS's own file output; its paper is A4 unless the job asks for another,
# like most printers in Turkey). Every job lands in $TERVALIN_PRINT_OUTPUT.
# CUPS_SERVER points COMMAND at this server. The server stops when COMMAND
# ends (COMMAND may also stop it, through $TERVALIN_CUPSD_PID); its exit
# status is returned. Nothing system-wide changes; works for
# root and for an ordinary user.
set -uo pipefail

# What the print server needs, named by the Debian package that brings it.
for need in /usr/sbin/cupsd:cups-daemon lpadmin:cups-client lpstat:cups-client \
            /usr/lib/cups/filter/pdftopdf:cups-filters; do
  command -v "${need%%:*}" >/dev/null || {
    echo "cups-server: ${need%%:*} is not installed (Debian package ${need#*:};" \
         "scripts/install-deps.sh test installs what the tests need)" >&2
    exit 1
  }
done

work=$(mktemp -d)
cupsd_pid=
cleanup() {
  if [[ -n $cupsd_pid ]]; then
    kill -TERM "$cupsd_pid" 2>/dev/null
    wait "$cupsd_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# As root the filters run as "lp": they must reach the spool and the output.
chmod 755 "$work"
mkdir -p "$work/etc/ppd" "$work/spool/tmp" "$work/log" "$work/cache" "$work/state" "$work/out"
chmod 1777 "$work/spool/tmp" "$work/out"

if [[ $(id -u) == 0 ]]; then
  user=lp; group=lp; system_group=root
else
  user=$(id -un); group=$(id -gn); system_group=$group
fi

cat > "$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
ServerBin /usr/lib/cups
DataDir /usr/share/cups
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
FileDevice Yes
User $user
Group $group
SystemGroup $system_group
CONF
cat > "$work/etc/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel debug
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

# A PDF printer: CUPS's pdftopdf prepares the job (page ranges, page sets,
# paper) and the result goes unchanged to the file.
cat > "$work/etc/tervalin-pdf.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TVLNPDF.PPD"
*Manufacturer: "Generic"
*Product: "(PDF Printer)"
*ModelName: "Generic PDF Printer"
*ShortNickName: "Generic PDF Printer"
*NickName: "Generic PDF Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsManualCopies: True
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: ""
*PageSize Letter/Letter: ""
*CloseUI: *PageSize
*OpenUI *PageRegion/Page Region: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: ""
*PageRegion Letter/Letter: ""
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 12 583 830"
*ImageableArea Letter/Letter: "12 12 600 780"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
PPD

export CUPS_SERVER=$work/cups.sock
export TERVALIN_PRINT_OUTPUT=$work/out/job.pdf
# Client settings of the machine or the user must not choose for the tests.
export CUPS_USER=${CUPS_USER:-$(id -un)}

/usr/sbin/cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
for _ in $(seq 500); do
  [[ -S $work/cups.sock ]] && lpstat -r >/dev/null 2>&1 && break
  kill -0 "$cupsd_pid" 2>/dev/null || { cat "$work/log/"* >&2; echo "cups-server: cupsd did not start" >&2; exit 1; }
  sleep 0.02
done
lpadmin -p Tervalin_PDF -E -v "file://$TERVALIN_PRINT_OUTPUT" -P "$work/etc/tervalin-pdf.ppd" -o printer-is-shared=false \
  || { cat "$work/log/"* >&2; echo "cups-server: the queue could not be made" >&2; exit 1; }
lpadmin -d Tervalin_PDF >/dev/null
export TERVALIN_CUPS_LOG=$work/log/error_log
# For tests of a print system that fails: the server's process (to stop it)
# and the queue's description (to make another queue like it).
export TERVALIN_CUPSD_PID=$cupsd_pid
export TERVALIN_CUPS_PPD=$work/etc/tervalin-pdf.ppd

status=0
"$@" || status=$?
# A print test that failed because its server went away says so (a test may
# stop the server itself through $TERVALIN_CUPSD_PID: it then knows).
if [[ $status != 0 ]] && ! kill -0 "$cupsd_pid" 2>/dev/null; then
  echo "cups-server: the print server ended during the test; its last lines:" >&2
  grep -v '^D ' "$work/log/error_log" | tail -n 40 >&2
  tail -n 20 "$work/log/cupsd.out" >&2
fi
exit $status
