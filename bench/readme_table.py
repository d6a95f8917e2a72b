"""Writes the benchmark figures into README.md between the bench markers."""
import json, platform, re, subprocess, sys

results, load, made, readme = sys.argv[1:5]
data = json.load(open(results))
median = {b['run_name']: b for b in data['benchmarks'] if b.get('aggregate_name') == 'median'}

def ms(name):
    b = median[name]
    scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[b['time_unit']]
    return b['real_time'] * scale

rows = []
def ratio_row(what, program, baseline, target):
    p, b = ms(program), ms(baseline)
    rows.append(f"| {what} | {p:.2f} ms | {b:.2f} ms | {p / b:.2f} | {target} |")

for n in (10, 100, 500):
    ratio_row(f"scan path, group of {n}", f"BM_ScanPath_Program/{n}", f"BM_ScanPath_Baseline/{n}", "≤ 1.2")
ratio_row("product list, 100 000 rows", "BM_ProductList_Program/min_time:2.000",
          "BM_ProductList_Baseline/min_time:2.000", "≤ 1.5")
plain = [
    ("type-ahead key, late name", "BM_TypeAhead/late_name", "< 2 ms"),
    ("type-ahead key, no name", "BM_TypeAhead/no_name", "< 2 ms"),
    ("report preparation, 10 000 rows", "BM_ReportPrepare10k", "< 500 ms"),
    ("report, one page rendered", "BM_ReportRenderPage", ""),
    ("start-up to first paint, 100 000 products", "BM_StartUp/iterations:10", "< 800 ms"),
]
for what, name, target in plain:
    rows.append(f"| {what} | {ms(name):.2f} ms | | | {target} |")
mem = next(b for b in data['benchmarks'] if b['run_name'].startswith('BM_ProductListMemory'))
rows.append(f"| product list memory | {mem['held_MB']:.1f} MB held for {mem['text_MB']:.1f} MB of text "
            f"(resident {mem['rss_MB']:.0f} MB) | | {mem['held_per_text']:.2f} | ≤ 2 |")

cpu = ''
try:
    cpu = [l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')][0]
except Exception:
    pass
cores = subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()
text = "\n".join([
    f"Measured by `bash scripts/bench.sh` on {cpu or platform.machine()}, {cores} cores "
    f"(medians of 5 interleaved runs; embedded engine; large database made in {float(made):.1f} s).",
    "",
    "| what | program | client library alone | ratio | target |",
    "|---|---|---|---|---|",
    *rows,
    "",
    "Load check, one Firebird server on 127.0.0.1, 500 scans a client, every answer checked:",
    "",
    "```",
    open(load).read().strip(),
    "```",
])
src = open(readme, encoding='utf-8').read()
new = re.sub(r"(<!-- bench:begin -->\n).*?(<!-- bench:end -->)", lambda m: m.group(1) + text + "\n" + m.group(2),
             src, flags=re.S)
open(readme, 'w', encoding='utf-8').write(new)
