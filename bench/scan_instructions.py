"""Counts the instructions a scan takes, each way alone (the program, its data
layer, the client library), with callgrind: runs bench_tervalin's counting
mode under valgrind and writes the instructions of one scan, the median of the
blocks each way ran in, as JSON.

  scan_instructions.py BENCH_TERVALIN DATABASE OUT.json [GROUP ...]

The count is the window's thread only (where every call to an embedded file
runs); the engine's own threads are left out. QT_HASH_SEED is fixed, so that
the hashes of one run are the hashes of the next.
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


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    bench, database, out = sys.argv[1:4]
    groups = sys.argv[4:] or ['10', '500']
    folder = tempfile.mkdtemp(prefix='scan-instructions-')
    try:
        env = dict(os.environ, QT_HASH_SEED='0')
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
