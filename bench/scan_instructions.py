"""The instructions a scan takes, counted with callgrind, and the check of
them against the counts stored in bench/scan_instructions.json.

  scan_instructions.py measure BENCH_TERVALIN DATABASE OUT.json [GROUP ...]
  scan_instructions.py check [--accept] REFERENCE.json SIZE:OUT.json ...

measure runs bench_tervalin's counting mode under valgrind and writes the
instructions of one scan each way (the program, its data layer, the client
library), the median of the blocks each way ran in, as JSON, after one run
outside callgrind that settles a new database. The count is the
window's thread only (where every call to an embedded file runs); the
engine's own threads are left out. QT_HASH_SEED is fixed, so that the hashes
of one run are the hashes of the next.

check compares the program's scan with the stored count of the same size and
group and exits with 1 when one grew by more than 5 %. Counts depend on the
compiler, Qt and Firebird too: a reference made on another system is not
compared (it says so). --accept writes the measured counts into the reference
instead, for a change that is meant to cost more (or that saved some).
"""
import glob, json, os, re, shutil, statistics, subprocess, sys, tempfile


def system():
    """What the counts depend on besides our own code: the Debian release, its
    compiler, Qt and the Firebird client (and engine) it comes with."""
    def version(package):
        r = subprocess.run(['dpkg-query', '-W', '-f=${Version}', package], capture_output=True, text=True)
        return r.stdout.strip() or '?'
    try:
        debian = open('/etc/debian_version').read().strip().split('.')[0]
    except OSError:
        debian = '?'
    return f"Debian {debian}, gcc {version('gcc')}, Qt {version('libqt6core6')}, fbclient {version('libfbclient2')}"


def parse(folder):
    """{group: {way: instructions of one scan}} from the dumps in the folder."""
    blocks = {}
    for path in glob.glob(os.path.join(folder, 'cg.out.*-01')):
        text = open(path, encoding='utf-8', errors='replace').read()
        label = re.search(r'^desc: Trigger: Client Request: scan/(\d+) (\w+) x(\d+)$', text, re.M)
        total = re.search(r'^summary: (\d+)$', text, re.M)
        if not label or not total:
            continue
        group, way, scans = int(label.group(1)), label.group(2), int(label.group(3))
        blocks.setdefault(group, {}).setdefault(way, []).append(int(total.group(1)) / scans)
    return {str(g): {w: round(statistics.median(v)) for w, v in ways.items()} for g, ways in blocks.items()}


# How much the program's scan may grow over the stored count.
LIMIT = 0.05


def n(size):
    return f"{int(size):,}".replace(',', ' ')


def check(reference_path, measured):
    """measured: {size: {'system': ..., 'scan': {group: {way: count}}}}.
    Returns [(what, ok)]: one a size and group, a missing reference or
    another system's as a note that is not a failure."""
    try:
        reference = json.load(open(reference_path))
    except FileNotFoundError:
        reference = {'system': None, 'counts': {}}
    results = []
    for size, m in sorted(measured.items(), key=lambda x: int(x[0])):
        if reference.get('system') != m['system']:
            results.append((f"program's scan instructions at {n(size)} products not checked: stored for "
                            f"{reference.get('system')}, measured on {m['system']}", True))
            continue
        for group, ways in sorted(m['scan'].items(), key=lambda x: int(x[0])):
            stored = reference['counts'].get(str(size), {}).get(group, {}).get('program')
            if stored is None:
                results.append((f"program's scan instructions, group of {group} at {n(size)} products: "
                                "none stored, not checked", True))
                continue
            now = ways['program']
            growth = now / stored - 1
            results.append((f"program's scan instructions, group of {group} at {n(size)} products: "
                            f"{n(now)} against {n(stored)} stored ({growth * 100:+.1f} %, at most "
                            f"+{LIMIT * 100:.0f} %)", growth <= LIMIT))
    return results


def accept(reference_path, measured):
    try:
        reference = json.load(open(reference_path))
    except FileNotFoundError:
        reference = {}
    systems = {m['system'] for m in measured.values()}
    if len(systems) != 1:
        sys.exit("scan_instructions.py: counts of more than one system")
    system = systems.pop()
    if reference.get('system') != system:
        reference = {'system': system, 'counts': {}}
    for size, m in measured.items():
        reference['counts'][str(size)] = m['scan']
    reference['counts'] = dict(sorted(reference['counts'].items(), key=lambda x: int(x[0])))
    with open(reference_path, 'w') as f:
        json.dump(reference, f, indent=1)
        f.write('\n')


def load(args):
    """SIZE:OUT.json arguments as {size: counts}."""
    measured = {}
    for given in args:
        size, path = given.split(':', 1)
        measured[str(int(size))] = json.load(open(path))
    return measured


def main():
    if len(sys.argv) > 1 and sys.argv[1] == 'check':
        args = sys.argv[2:]
        accepting = '--accept' in args
        args = [a for a in args if a != '--accept']
        if len(args) < 2:
            sys.exit(__doc__)
        measured = load(args[1:])
        if accepting:
            accept(args[0], measured)
            print(f"{args[0]}: the measured counts stored")
            return
        results = check(args[0], measured)
        for what, ok in results:
            print(f"  {'met   ' if ok else 'MISSED'} {what}")
        sys.exit(0 if all(ok for _, ok in results) else 1)
    if len(sys.argv) < 5 or sys.argv[1] != 'measure':
        sys.exit(__doc__)
    bench, database, out = sys.argv[2:5]
    groups = sys.argv[5:] or ['10', '500']
    folder = tempfile.mkdtemp(prefix='scan-instructions-')
    try:
        env = dict(os.environ, QT_HASH_SEED='0')
        # A database's first use does housekeeping of its own (the engine
        # tidies what making it left behind), which one way's scans would pay
        # for: the same run outside callgrind does it first, so that every
        # count is of a settled database.
        r = subprocess.run([bench, database, '--instructions=' + ','.join(groups)], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.stderr.write(r.stderr[-4000:])
            sys.exit(f"scan_instructions.py: bench_tervalin --instructions ended with {r.returncode}")
        r = subprocess.run(['valgrind', '--tool=callgrind', '--instr-atstart=no', '--separate-threads=yes',
                            f'--callgrind-out-file={folder}/cg.out', bench, database,
                            '--instructions=' + ','.join(groups)],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.stderr.write(r.stderr[-4000:])
            sys.exit(f"scan_instructions.py: bench_tervalin under callgrind ended with {r.returncode}")
        counts = parse(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if sorted(counts) != sorted(groups):
        sys.exit(f"scan_instructions.py: counts for groups {sorted(counts)}, wanted {sorted(groups)}")
    json.dump({'system': system(), 'scan': counts}, open(out, 'w'), indent=1)
    for g, ways in sorted(counts.items(), key=lambda x: int(x[0])):
        print(f"group of {g}: " + ', '.join(f"{w} {n:,}" for w, n in ways.items()) +
              f", window {ways['program'] - ways['data_layer']:,} instructions a scan")


if __name__ == '__main__':
    main()
