#!/usr/bin/env bash
# lsan-crashed.sh BUILD_DIR
# Prints, one a line, the tests of the last CTest run in BUILD_DIR that failed
# only because LeakSanitizer's own tracer crashed at a process's exit
# ("Tracer caught signal 11" then "LeakSanitizer has encountered a fatal
# error"): no leak, memory fault or undefined behaviour was reported in the
# test's output. On Debian 12 (GCC 12's sanitizer runtime) the tracer crashes
# now and then at the exit of a process that used the embedded Firebird
# engine: it reads the main thread's dynamic TLS of a library that was
# unloaded meanwhile (LSAN_OPTIONS=verbosity=1 shows "DTLS 17 at
# 0x000000000d56-…" just before the crash). On a busy machine that is about
# one exit of test_workstation's program in ten, so now and then twice in a
# row. Exits 1 when some failed test does not qualify.
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
failed=$1/Testing/Temporary/LastTestsFailed.log
[[ -f $log && -f $failed ]] || exit 1
ok=0
while IFS=: read -r _ name; do
  # The test's part of the log: from its "Testing:" line to its end time.
  part=$(awk -v n="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Testing: " n "$" { on = 1 }
    on { print }
    on && index($0, "\"" n "\" end time:") == 1 { exit }' "$log")
  if grep -q "LeakSanitizer has encountered a fatal error" <<<"$part" &&
     grep -q "Tracer caught signal" <<<"$part" &&
     ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|FAIL!  : .*(Sanitizer|leak)" <<<"$part"; then
    echo "$name"
  else
    ok=1
  fi
done <"$failed"
exit $ok
