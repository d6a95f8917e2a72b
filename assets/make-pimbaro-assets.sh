#!/usr/bin/env bash
# Draws Pimbaro's pictures and sound. Run by hand when they change; the
# results are committed beside this script and built into the program.
# Needs ImageMagick 6 (/usr/bin/convert), python3 and the Liberation fonts.
set -euo pipefail
out=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pimbaro
mkdir -p "$out"
IM=/usr/bin/convert
SANS=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The maker's logo: a green cross in a white disc on a blue band.
$IM -size 160x128 xc:'#0A3A8C' -fill white -draw 'circle 64,64 64,14' \
    -fill '#00965A' -draw 'rectangle 54,30 74,98' -draw 'rectangle 30,54 98,74' "$tmp/logo.png"

# Background, 553 x 269, 256 colours, one frame, no transparency: white, the
# maker's name across the top, the logo in the right half above the banner.
$IM -size 553x269 xc:white \
    -fill '#0A3A8C' -draw 'rectangle 0,0 553,58' \
    -font "$SANS" -pointsize 30 -fill white -annotate +18+40 'SARKOVA YAZILIM' \
    -font "$SANS" -pointsize 13 -fill '#CFE3FF' -annotate +330+40 'Eczane Yazılımları' \
    \( "$tmp/logo.png" -resize 120x96 \) -geometry +372+92 -composite \
    -colors 256 +dither "GIF:$out/background.gif"

# Entry bar, 293 x 49, 64-colour palette: a soft pink bar with blurred edges;
# white, only at its corners, is the transparent colour. The colour reduction
# would turn the corners' white into a near-white that no longer matches
# white, so the pixels that are white before it (within 8-bit rounding) are
# put back as pure white after it, then white is marked transparent in the
# graphic control extension; its palette entry is set back to white below.
$IM -size 293x49 xc:white \
    \( -size 293x49 xc: -sparse-color bilinear '0,0 #FFE6F0 292,0 #F0A0C8 0,48 #E060A0 292,48 #B02870' \) \
    \( -size 293x49 xc:black -fill white -draw 'roundrectangle 4,4 288,44 18,18' -blur 0x4 \) \
    -composite \
    \( +clone -fuzz 0.2% -fill black +opaque white -fuzz 0 -fill white -opaque white \) \
    \( -clone 0 +dither -colors 63 \) \( -clone 0 -fill white -colorize 100 \) \
    -delete 0 -swap 0,1 -swap 1,2 -composite -transparent white "GIF:$out/entry.gif"

# Exit glyph, 29 x 26, 24-bit uncompressed bitmap: a round pink button with
# an X; the bottom-left pixel's colour (silver) is the transparent colour.
$IM -size 29x26 xc:'#C0C0C0' -fill '#E8609A' -stroke '#8A1F4F' -draw 'circle 14,12 14,2' \
    -stroke white -strokewidth 2 -draw 'line 10,8 18,16' -draw 'line 18,8 10,16' \
    -type TrueColor -alpha off -compress none "BMP3:$out/exit.bmp"

# Program icon source, 40 x 32, 24 bits, no transparency.
$IM "$tmp/logo.png" -resize 40x32! -type TrueColor -alpha off "$tmp/icon.png"

python3 - "$out" "$tmp/icon.png" <<'PY'
import math, struct, sys, wave, subprocess
out, icon_png = sys.argv[1], sys.argv[2]

# The entry picture's transparent colour is white in its palette too
# (ImageMagick writes black there).
gif = bytearray(open(out + '/entry.gif', 'rb').read())
gce = gif.find(b'\x21\xf9\x04')
assert gce > 0 and gif[gce + 3] & 1, 'entry.gif has no transparent colour'
assert gif[10] & 0x80, 'entry.gif has no global colour table'
index = gif[gce + 6]
gif[13 + 3 * index:16 + 3 * index] = b'\xff\xff\xff'
open(out + '/entry.gif', 'wb').write(bytes(gif))

# Hover sound: PCM, mono, 44 100 Hz, 16 bits, 34 972 bytes of samples
# (17 486 samples, about 0.4 s): a short two-tone chime that fades out.
n = 34972 // 2
frames = bytearray()
for i in range(n):
    t = i / 44100.0
    env = min(1.0, i / 400.0) * math.exp(-t * 7.0)
    v = 0.45 * env * (math.sin(2 * math.pi * 1046.5 * t) + 0.5 * math.sin(2 * math.pi * 1568.0 * t))
    frames += struct.pack('<h', max(-32767, min(32767, int(v * 32767 / 1.5))))
with wave.open(out + '/enter.wav', 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100); w.writeframes(bytes(frames))

# Icon: one 40 x 32 image, 24 bits per pixel, as a BMP inside an ICO.
rgb = subprocess.run(['/usr/bin/convert', icon_png, '-depth', '8', 'rgb:-'], check=True,
                     capture_output=True).stdout
w, h = 40, 32
rows = []
for y in range(h - 1, -1, -1):          # bottom-up
    row = bytearray()
    for x in range(w):
        r, g, b = rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]
        row += bytes((b, g, r))
    row += b'\0' * ((4 - len(row) % 4) % 4)
    rows.append(bytes(row))
xor = b''.join(rows)
and_row = (w + 31) // 32 * 4
andmask = b'\0' * (and_row * h)         # no transparent pixels
header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 24, 0, len(xor) + len(andmask), 0, 0, 0, 0)
image = header + xor + andmask
ico = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', w, h, 0, 0, 1, 24, len(image), 22) + image
open(out + '/pimbaro.ico', 'wb').write(ico)
PY
echo "assets written to $out"
