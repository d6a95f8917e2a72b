"""Summarises the benchmark runs of scripts/bench.sh: checks the targets,
draws the charts and rewrites the figures in docs/speed.md between the bench
markers (<!-- bench:begin --> and <!-- bench:end -->). Exits with 1 when a
target is missed (the page and the charts are written anyway), with 2 when
the page has no markers.

  speed_table.py --doc docs/speed.md --chart PNG --load LOAD.txt --repetitions N --runs K
                 [--instructions SIZE:COUNTS.json ... --instructions-reference bench/scan_instructions.json]
                 SIZE:RESULTS.json:SECONDS_TO_MAKE ...

COUNTS.json are the instructions a scan takes (bench/scan_instructions.py
measure); they go beside the times, and the program's scan is checked against
the stored counts (at most 5 % more).

One SIZE:RESULTS argument a run: a size given K times has K runs. A run's
figure is the median of its repetitions; the summary gives the median of the
runs and the largest deviation of one run from it.
"""
import argparse, json, os, platform, re, statistics, subprocess, sys

ap = argparse.ArgumentParser(description='Checks the benchmark targets and writes the figures into docs/speed.md.')
ap.add_argument('--doc', required=True, help='the page whose bench markers get the figures (docs/speed.md)')
ap.add_argument('--chart', required=True)
ap.add_argument('--load')
ap.add_argument('--startup', help='results of bench_startup (JSON)')
ap.add_argument('--startup-chart', help='where to draw the start-up chart')
ap.add_argument('--repetitions', type=int, required=True)
ap.add_argument('--runs', type=int, default=1)
ap.add_argument('--instructions', action='append', default=[],
                help='SIZE:COUNTS.json of bench/scan_instructions.py measure, one a size')
ap.add_argument('--instructions-reference', help='the stored counts the program\'s scan is checked against')
ap.add_argument('runs', nargs='+')
args = ap.parse_args()
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scan_instructions
# The page must have its markers before anything is measured into it.
src = open(args.doc, encoding='utf-8').read()
if not re.search(r"<!-- bench:begin -->\n.*?<!-- bench:end -->", src, flags=re.S):
    sys.exit(f"{args.doc}: no <!-- bench:begin --> ... <!-- bench:end --> markers for the figures")

runs = {}  # products -> {'runs': [{name: [repetition, ...]}, ...], 'made': seconds}
for given in args.runs:
    size, path, made = given.split(':')
    reps = {}
    for b in json.load(open(path))['benchmarks']:
        if b.get('run_type') == 'iteration' and not b.get('error_occurred'):
            # "scan/10/iterations:200/manual_time" is "scan/10" here
            name = re.sub(r'/(iterations|manual_time|min_time|real_time)[^/]*', '', b['run_name'])
            reps.setdefault(name, []).append(b)
    entry = runs.setdefault(int(size), {'runs': [], 'made': float(made)})
    entry['runs'].append(reps)
sizes = sorted(runs)
run_count = min(len(runs[s]['runs']) for s in sizes)


def counter(size, name, key):
    """The median of the runs' figures (each the median of its repetitions) and
    the largest deviation of one run from it, as a fraction."""
    values = []
    for reps in runs[size]['runs']:
        per_rep = [b[key] for b in reps.get(name, []) if key in b]
        if per_rep:
            values.append(statistics.median(per_rep))
    if not values:
        return None, None
    m = statistics.median(values)
    spread = max(abs(v - m) for v in values) / m if m else 0.0
    return m, spread


spreads = []  # (what, spread) of every ratio, to say how well the runs agree


def ms(us):
    if us < 1000:
        return f"{us:.0f} µs"
    return f"{us / 1000:.2f} ms" if us < 1e6 else f"{us / 1e6:.2f} s"


def n(size):
    return f"{size:,}".replace(',', ' ')


checks = []  # (what, ok)


# size -> {'system': ..., 'scan': {group: {way: instructions of one scan}}}
instructions = {int(k): v for k, v in scan_instructions.load(args.instructions).items()}


def counted(size, group):
    """The instructions of one scan each way, or None."""
    return instructions.get(size, {}).get('scan', {}).get(str(group))


def kilo(v):
    return f"{v / 1000:,.0f} k".replace(',', ' ') if v < 1e7 else f"{v / 1e6:.1f} M"


def paired_row(what, name, target, limit, group=None):
    cells = []
    for s in sizes:
        p, _ = counter(s, name, 'program_us')
        b, _ = counter(s, name, 'library_us')
        r, spread = counter(s, name, 'ratio')
        if r is None:
            cells.append('')
            continue
        cell = f"{ms(p)} / {ms(b)} = **{r:.2f}** ±{spread * 100:.0f} %"
        c = counted(s, group) if group else None
        if c:
            cell += f"<br>{kilo(c['program'])} / {kilo(c['library'])} instructions = {c['program'] / c['library']:.2f}"
        cells.append(cell)
        spreads.append((f"{what} at {n(s)} products", spread))
        if limit is not None:
            checks.append((f"{what} at {n(s)} products: {r:.3f} ≤ {limit}", r <= limit))
    return f"| {what} | " + ' | '.join(cells) + f" | {target} |"


rows = [
    paired_row("scan path, group of 10", "scan/10", "≤ 1.15", 1.15, 10),
    paired_row("scan path, group of 500", "scan/500", "≤ 1.05", 1.05, 500),
]
# The window's own work per scan (program minus data layer) must not grow
# with the product table: across sizes it stays within 25 %, or 25 µs, or 3 %
# of the program's scan, whichever is largest. It is the difference of two
# timed paths, each a few per cent noisy on a shared machine, so a difference
# below 3 % of a 2 ms scan cannot be told from noise.
for group in (10, 500):
    values = [counter(s, f"scan/{group}", 'window_us')[0] for s in sizes]
    scans = [counter(s, f"scan/{group}", 'program_us')[0] for s in sizes]
    known = [v for v in values if v is not None]
    cells = [ms(v) if v is not None else '' for v in values]
    for i, size in enumerate(sizes):
        c = counted(size, group)
        if c:
            cells[i] += f"<br>{kilo(c['program'] - c['data_layer'])} instructions"
    rows.append(f"| window's own work per scan, group of {group} | " + ' | '.join(cells) + " | flat |")
    if len(known) > 1:
        lo, hi = min(known), max(known)
        resolution = 0.03 * max(v for v in scans if v is not None)
        checks.append((f"window's own work, group of {group}: {lo:.0f}–{hi:.0f} µs across sizes",
                       hi - lo <= max(25.0, 0.25 * abs(lo), resolution)))
rows.append(paired_row("product list", "product_list", "≤ 1.5", 1.5))
rows.append(paired_row("start-up to first paint", "start_up", "< 0.8 s at 100 000", None))
for s in sizes:
    if s == 100000:
        p, _ = counter(s, 'start_up', 'program_us')
        if p is not None:
            checks.append((f"start-up to first paint at 100 000 products: {p / 1e6:.2f} s < 0.8 s", p < 800000))
cells = []
for s in sizes:
    held, _ = counter(s, 'memory', 'held_MB')
    if held is None:
        cells.append('')
        continue
    text, _ = counter(s, 'memory', 'text_MB')
    index, _ = counter(s, 'memory', 'index_MB')
    per, _ = counter(s, 'memory', 'held_per_text')
    cells.append(f"{held:.1f} MB (code index {index:.2f}) for {text:.1f} MB of text = **{per:.2f}**")
    checks.append((f"product list memory at {n(s)} products: {per:.2f} ≤ 2", per <= 2.0))
rows.append("| product list memory | " + ' | '.join(cells) + " | ≤ 2 |")
rows.append("| database made by the bench command in | " +
            ' | '.join(f"{runs[s]['made']:.1f} s" for s in sizes) + " | |")

# The gate on instructions: the program's scan at most 5 % over the stored count.
gate = []
if instructions and args.instructions_reference:
    gate = scan_instructions.check(args.instructions_reference, {str(k): v for k, v in instructions.items()})
    checks.extend(gate)

extras = []
if 100000 in runs:
    def plain(what, name, target):
        v, spread = counter(100000, name, 'real_time')
        if v is None:
            return
        unit = runs[100000]['runs'][0][name][0]['time_unit']
        scale = {'ns': 1e-3, 'us': 1.0, 'ms': 1e3, 's': 1e6}[unit]
        extras.append(f"| {what} | {ms(v * scale)} ±{spread * 100:.0f} % | {target} |")
    plain("type-ahead key, late name", "type_ahead/late_name", "< 2 ms")
    plain("type-ahead key, no name", "type_ahead/no_name", "< 2 ms")
    plain("report preparation, 10 000 rows", "report_prepare_10k", "< 500 ms")
    plain("report, one page rendered", "report_render_page", "")

# The chart: time per scan and start-up against the product count.
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt

fig, (left, right) = plt.subplots(1, 2, figsize=(10, 4), dpi=100)
for group, colour in ((10, 'tab:blue'), (500, 'tab:red')):
    for key, style, label in (('program_us', '-o', 'program'), ('library_us', '--s', 'client library alone')):
        xs = [s for s in sizes if counter(s, f"scan/{group}", key)[0] is not None]
        left.plot(xs, [counter(s, f"scan/{group}", key)[0] / 1000 for s in xs], style, color=colour,
                  label=f"group of {group}, {label}")
left.set_title('time per scan')
left.set_ylabel('ms (logarithmic)')
left.set_yscale('log')  # groups of 10 and of 500 lie some 30 times apart
for key, style, label in (('program_us', '-o', 'program'), ('library_us', '--s', 'client library alone')):
    xs = [s for s in sizes if counter(s, 'start_up', key)[0] is not None]
    right.plot(xs, [counter(s, 'start_up', key)[0] / 1e6 for s in xs], style, color='tab:green', label=label)
right.axhline(0.8, color='grey', linewidth=0.8, linestyle=':')
right.set_title('start-up to first paint')
right.set_ylabel('s')
right.set_ylim(bottom=0)
for ax in (left, right):
    ax.set_xscale('log')
    ax.minorticks_off()
    ax.set_xlabel('products')
    ax.set_xticks(sizes, [n(s) for s in sizes])
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=8)
fig.tight_layout()
fig.savefig(args.chart)

cpu = ''
try:
    cpu = [l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')][0]
except Exception:
    pass
cores = subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()
load_avg = os.getloadavg()[0]
chart = os.path.relpath(args.chart, os.path.dirname(os.path.abspath(args.doc)))
worst = max(spreads, key=lambda x: x[1]) if spreads else None
if worst is None or run_count < 2:
    agreement = "With one run there is no spread between runs."
else:
    agreement = (f"The {run_count} runs agree within ±{worst[1] * 100:.0f} % on every ratio "
                 f"(the widest: {worst[0]}).")
    checks.append((f"the {run_count} runs agree within ±10 % on every ratio: ±{worst[1] * 100:.0f} % "
                   f"at most ({worst[0]})", worst[1] <= 0.10))
missed = [w for w, ok in checks if not ok]
text = [
    f"Measured by `bash scripts/bench.sh` on {cpu or platform.machine()}, {cores} cores, load average "
    f"{load_avg:.1f} at the end; embedded engine. The command ran the benchmarks {run_count} times, each "
    f"time as a new process for each size, with {args.repetitions} repetitions in each run, interleaved "
    "with the other benchmarks; within a repetition the program and its baseline run alternately, iteration by "
    "iteration, and each gives the median of its iterations. A run's figure is the median of its "
    "repetitions; the table gives the median of the runs, and ± is the largest deviation of one run from "
    "it. " + agreement,
    "",
    "| what (program / client library alone = ratio) | " + ' | '.join(f"{n(s)} products" for s in sizes) +
    " | target |",
    "|---|" + '---|' * len(sizes) + "---|",
    *rows,
    "",
]
if instructions:
    system = next(iter(instructions.values()))['system']
    text += ["Instructions (under the times): callgrind's count of one scan on the window's thread "
             "(`bench/scan_instructions.py`), each way counted alone, the median of five blocks of scans; the "
             "window's own work is the program's count less its data layer's. The same build on the same data "
             f"counts the same within 0.1 %, however busy the machine. Counted on {system}.", ""]
if extras:
    text += ["At 100 000 products:", "", "| what | time | target |", "|---|---|---|", *extras, ""]
text += [f"![time per scan and start-up against the product count]({chart})", "",
         "Targets: " + ("all met." if not missed else "missed: " + '; '.join(missed) + '.'), ""]
if args.startup and os.path.exists(args.startup):
    # name: "start_up/embedded/10000/iterations:5/manual_time" -> (link, products)
    start = {}
    wire = {}
    for b in json.load(open(args.startup))['benchmarks']:
        # With repetitions, the median of them; else the one run.
        if b.get('error_occurred') or b.get('aggregate_name', 'median') != 'median':
            continue
        parts = re.sub(r'/(iterations|manual_time)[^/]*', '', b['run_name']).split('/')
        if parts[0] == 'start_up':
            start[(parts[1], int(parts[2]))] = b
        elif parts[0] == 'wire':
            wire[(parts[1], parts[2])] = b
    links = [('embedded', 'embedded file'), ('relay_10ms', 'server, 10 ms each way (relay)'),
             ('relay_25ms', 'server, 25 ms each way (relay)')]
    links = [(link, label) for link, label in links if any(k[0] == link for k in start)]
    ssizes = sorted({n_ for _, n_ in start})

    def sec(v):
        return f"{v / 1000:.2f} s" if v >= 1000 else f"{v:.0f} ms"

    text += ["Start-up (`bench_startup`, run by the same command): from creating the main window to its first "
             "paint, to the first scan answered and to the product list ready, with the order before (the window "
             "shown only once the whole list was read) and the client library's own fetch of the list (attach, "
             "prepare, every row read) beside it. Over a private Firebird server behind the test harness's relay "
             "with 10 ms and with 25 ms of delay each way (round trips of about 20 and 50 ms). Medians of the "
             "iterations; \"after attach\" counts from the window's own attach done; \"trips\" are the round "
             "trips on the window's link from then to the scan answered.", "",
             "| where | what | " + ' | '.join(f"{n(x)} products" for x in ssizes) + " | target |",
             "|---|---|" + '---|' * len(ssizes) + "---|"]
    for link, label in links:
        def cells(f):
            return ' | '.join(f(start[(link, x)]) if (link, x) in start else '' for x in ssizes)
        text.append(f"| {label} | first paint, before | " + cells(lambda b: sec(b['before_ms'])) + " | |")
        text.append(f"| | first paint, now (after attach) | " +
                    cells(lambda b: f"{sec(b['paint_ms'])} ({sec(b['paint_after_attach_ms'])})") + " | ≤ 0.3 s after attach |")
        text.append(f"| | first scan answered (after attach{'' if link == 'embedded' else ', trips'}) | " +
                    cells(lambda b: f"{sec(b['scan_ms'])} ({sec(b['scan_after_attach_ms'])}" +
                          (f", {b['scan_round_trips']:.0f})" if 'scan_round_trips' in b else ")")) +
                    " | ≤ 0.3 s after attach |")
        text.append(f"| | product list ready / library's fetch | " +
                    cells(lambda b: f"{sec(b['list_ms'])} / {sec(b['library_ms'])} = **{b['list_ratio']:.2f}**") +
                    " | ≤ 1.1 |")
        for x in ssizes:
            b = start.get((link, x))
            if b is None:
                continue
            checks.append((f"{label}, {n(x)} products: first paint {b['paint_after_attach_ms']:.0f} ms after attach",
                           b['paint_after_attach_ms'] <= 300))
            checks.append((f"{label}, {n(x)} products: first scan {b['scan_after_attach_ms']:.0f} ms after attach",
                           b['scan_after_attach_ms'] <= 300))
            if link != 'embedded':
                checks.append((f"{label}, {n(x)} products: list ready {b['list_ratio']:.2f} × the library's fetch",
                               b['list_ratio'] <= 1.1))
    text.append("")
    if wire:
        text += ["Wire compression (the client's `WireCompression`), the product list read by the client library: "
                 "bytes from the server and time.", "",
                 "| link | compressed | plain |", "|---|---|---|"]
        for link, label in (('relay_10ms', '10 ms each way'), ('relay_0ms', 'local (relay, no delay)')):
            row = []
            for mode in ('compressed', 'plain'):
                b = wire.get((link, mode))
                row.append(f"{b['wire_MB']:.2f} MB, {sec(b['fetch_ms'])}" if b else '')
            text.append(f"| {label} | " + ' | '.join(row) + " |")
        text.append("")
    if args.startup_chart and start:
        fig, axes = plt.subplots(1, len(links), figsize=(5 * len(links), 4), dpi=100)
        for ax, (link, label) in zip(axes, links):
            xs = [x for x in ssizes if (link, x) in start]
            for key, style, what in (('before_ms', ':x', 'first paint, before'), ('paint_ms', '-o', 'first paint, now'),
                                     ('scan_ms', '-^', 'first scan answered'), ('list_ms', '-s', 'product list ready'),
                                     ('library_ms', '--', "library's own fetch")):
                ax.plot(xs, [start[(link, x)][key] / 1000 for x in xs], style, label=what)
            ax.set_title(label)
            ax.set_xscale('log')
            ax.set_yscale('log')
            ax.minorticks_off()
            ax.set_xticks(xs, [n(x) for x in xs])
            ax.set_xlabel('products')
            ax.set_ylabel('s (logarithmic)')
            ax.grid(True, alpha=0.3)
            ax.legend(fontsize=8)
        fig.tight_layout()
        fig.savefig(args.startup_chart)
        rel = os.path.relpath(args.startup_chart, os.path.dirname(os.path.abspath(args.doc)))
        text += [f"![start-up against the product count]({rel})", ""]
    missed = [w for w, ok in checks if not ok]
    text = [t if not t.startswith("Targets: ") else
            "Targets: " + ("all met." if not missed else "missed: " + '; '.join(missed) + '.') for t in text]
if args.load and os.path.exists(args.load):
    text += ["Load check, one Firebird server on 127.0.0.1, 100 000 products, 500 scans a client, "
             "every answer checked:", "", "```", open(args.load).read().strip(), "```"]
new = re.sub(r"(<!-- bench:begin -->\n).*?(<!-- bench:end -->)",
             lambda m: m.group(1) + "\n".join(text).rstrip() + "\n" + m.group(2), src, flags=re.S)
open(args.doc, 'w', encoding='utf-8').write(new)

print("Targets:")
for what, ok in checks:
    print(f"  {'met   ' if ok else 'MISSED'} {what}")
sys.exit(1 if missed else 0)
