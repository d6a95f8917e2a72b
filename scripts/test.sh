#!/usr/bin/env bash
# Builds everything and runs every test (CTest). GUI tests use Qt's offscreen
# platform; the Caps Lock and server tests start their own X server, keyring
# and Firebird server and stop them again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh"
cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure -j2 --timeout 600
