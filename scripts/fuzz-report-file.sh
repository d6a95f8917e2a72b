#!/usr/bin/env bash
# Fuzzes the prepared-report reader with libFuzzer under AddressSanitizer.
#   fuzz-report-file.sh [SECONDS]   (default 60)
# Seeds are valid files written by the program's own encoder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
"$root/scripts/install-deps.sh" build
command -v clang++ >/dev/null || { sudo=(); [[ $(id -u) != 0 ]] && sudo=(sudo); "${sudo[@]}" apt-get install -y -qq clang libclang-rt-dev; }
out=$root/build-fuzz
mkdir -p "$out/corpus"
qt_flags=$(pkg-config --cflags --libs Qt6Core Qt6Gui)
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION \
  -I"$root/price_check" \
  "$root/tests/fuzz/fuzz_report_file.cpp" "$root/price_check/report/ReportFile.cpp" \
  "$root/price_check/core/Errors.cpp" "$root/price_check/core/RegularFile_posix.cpp" $qt_flags -o "$out/fuzz_report_file"
# Seed corpus: small files with one page holding one text and one line, on
# the report's margins and on margins at the limits of their type (a file the
# reader must refuse, checksum and all).
python3 - "$out/corpus" <<'PY'
import struct, sys, zlib
def s(t): b = t.encode(); return struct.pack('<I', len(b)) + b
def report(margins):
    d = b'TRVLNFRP' + struct.pack('<HH', 1, 0) + s('FRDOK')
    d += struct.pack('<Idd B iiii', 1, 215.9, 279.4, 1, *margins)
    d += struct.pack('<I', 1) + struct.pack('<I', 1)
    d += s('Memo1') + struct.pack('<6d', 286, 35, 284, 34, 240, 18) + s('TERVALIN FİYAT LİSTESİ') + s('Arial')
    d += struct.pack('<dBI', 10, 1, 0xff000000)
    d += struct.pack('<I', 1) + s('Line1') + struct.pack('<5dI', 56, 78, 752, 78, 1, 0xff000000)
    return d + struct.pack('<I', zlib.crc32(d) & 0xffffffff)
seeds = {
    'one-page': (50, 20, 20, 20),
    'extreme-margins': (2147483647, 2147483647, -2147483648, 20),
}
for name, margins in seeds.items():
    open(sys.argv[1] + '/' + name, 'wb').write(report(margins))
PY
"$out/fuzz_report_file" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 "$out/corpus"
