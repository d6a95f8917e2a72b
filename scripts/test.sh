#!/usr/bin/env bash
# Checks the code's layout (scripts/check-format.sh), builds everything and
# runs every test (CTest) under the Turkish locale.
# Logic-level GUI tests use Qt's offscreen platform; the desktop tests start
# their own X server with a window manager, the server tests their own
# Firebird server and keyring, the print tests their own CUPS, and stop them
# again.
#
# Then the same suite again on a second build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/, or $BUILD_DIR-asan): a memory or
# undefined-behaviour fault, or a leak of our own, fails the test it shows in.
# Both runs always happen; the script fails when either does.
#   test.sh [--no-sanitizers]   the first run only (CI's pass on Debian 13)
set -euo pipefail
sanitizers=1
[[ ${1:-} == --no-sanitizers ]] && sanitizers=0
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" test
status=0
# The code's layout first (skipped where clang-format is not Debian 12's).
format=0
"$root/scripts/check-format.sh" || format=$?
[[ $format == 0 || $format == 77 ]] || status=1
BUILD_DIR=$build "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j2 --timeout 600) || status=1
[[ $sanitizers == 1 ]] || exit $status
BUILD_DIR=$build-asan "$root/scripts/build.sh" -DSARKOVA_SANITIZE=ON
(cd "$build-asan" && ctest --output-on-failure -j2 --timeout 600) || status=1
exit $status
