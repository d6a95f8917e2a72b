#!/usr/bin/env python3
"""Checks README.md and docs/*.md against the tree they describe:
  check-docs.py [ROOT]
- every relative link and picture ([text](path), ![alt](path)) names a file
  that exists, and a #part of a Markdown file names one of its headings;
- every file path written in code spans and code blocks (a word beginning
  with one of the tree's top folders, such as price_check/db/Connection.h or
  scripts/test.sh) exists;
- the wait-limit table (between <!-- waits:begin --> and <!-- waits:end -->)
  matches the code: each row's code fragment is in the file it names, and
  every number in the fragment is the row's limit;
- the troubleshooting tables (between <!-- boxes:begin --> and
  <!-- boxes:end -->): every box text quoted in a code span of the first
  column is in the programs' code ("…" stands for what the program fills in),
  and every message the code gives to an error or a box is in each table;
- the README keeps its two commands.
Prints every fault and exits with 1 when there is one.
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
faults = []


def fault(where, what):
    faults.append(f"{where}: {what}")


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


docs = ['README.md'] + sorted(os.path.join('docs', n) for n in os.listdir(os.path.join(root, 'docs'))
                              if n.endswith('.md'))
top = {n for n in os.listdir(root) if os.path.isdir(os.path.join(root, n))
       and not n.startswith('build') and n != '.git'}


def slug(heading):
    """The anchor a Markdown renderer (GitHub's) gives a heading."""
    s = heading.strip().lower()
    s = re.sub(r'[^\w\- ]', '', s)
    return s.replace(' ', '-')


def anchors(path):
    return {slug(m.group(1)) for m in re.finditer(r'^#+\s+(.*?)\s*$', read(path), re.M)}


def without_code(text):
    return re.sub(r'```.*?```', '', text, flags=re.S)


# Links and pictures.
for doc in docs:
    text = read(os.path.join(root, doc))
    base = os.path.dirname(os.path.join(root, doc))
    for m in re.finditer(r'!?\[[^\]]*\]\(([^)\s]+)\)', without_code(text)):
        target = m.group(1)
        if re.match(r'[a-z]+:', target):
            continue
        path, _, part = target.partition('#')
        full = os.path.normpath(os.path.join(base, path)) if path else os.path.join(root, doc)
        if not os.path.exists(full):
            fault(doc, f"link to a missing file: {target}")
        elif part and full.endswith('.md') and part not in anchors(full):
            fault(doc, f"link to a missing heading: {target}")

# Paths in code spans and code blocks.
for doc in docs:
    text = read(os.path.join(root, doc))
    code = re.findall(r'```[^\n]*\n(.*?)```', text, flags=re.S)
    code += re.findall(r'`([^`\n]+)`', re.sub(r'```.*?```', '', text, flags=re.S))
    for span in code:
        for word in re.findall(r'[\w.\-/]+', span):
            word = word.rstrip('.,:;')
            first = word.split('/', 1)[0]
            if '/' not in word or first not in top:
                continue
            if not os.path.exists(os.path.join(root, word)):
                fault(doc, f"names a missing file: {word}")

# The wait-limit table, and every limit of common/WaitLimits.h in it.
number = re.compile(r'(?<![\w.])\d+(?![\w.])')
limits = re.findall(r'inline constexpr [\w:]+ (k\w+)', read(os.path.join(root, 'common/WaitLimits.h')))
if len(limits) < 10:
    fault('tests/check-docs.py', f"found only {len(limits)} limits in common/WaitLimits.h: the search is broken")
waits_tables = ''.join(re.findall(r'<!-- waits:begin -->(.*?)<!-- waits:end -->',
                                  ''.join(read(os.path.join(root, d)) for d in docs), flags=re.S))
for name in limits:
    if f'`{name}' not in waits_tables:
        fault('docs/architecture.md', f"the wait table lacks {name} of common/WaitLimits.h")
for doc in docs:
    text = read(os.path.join(root, doc))
    for table in re.findall(r'<!-- waits:begin -->(.*?)<!-- waits:end -->', text, flags=re.S):
        rows = 0
        for line in table.strip().splitlines()[2:]:
            cells = [c.strip() for c in line.strip().strip('|').split('|')]
            m = re.fullmatch(r'`(.+)` in `([^`]+)`', cells[-1]) if len(cells) == 3 else None
            if not m:
                fault(doc, f"a wait row without `code` in `file`: {line}")
                continue
            rows += 1
            fragment, path = m.groups()
            full = os.path.join(root, path)
            if not os.path.exists(full):
                fault(doc, f"wait table names a missing file: {path}")
                continue
            squeeze = lambda s: re.sub(r'\s+', '', s)
            if squeeze(fragment) not in squeeze(read(full)):
                fault(doc, f"wait table: `{fragment}` is not in {path} (the code changed: update the table)")
            limit = set(number.findall(cells[1]))
            for n in number.findall(fragment):
                if n not in limit:
                    fault(doc, f"wait table: the limit \"{cells[1]}\" does not say {n}, as `{fragment}` does")
        if rows == 0:
            fault(doc, "the wait table has no rows")

# The README's own figures of the price database's waits: the setting's
# default and the attach limit, as common/WaitLimits.h has them.
waits_source = read(os.path.join(root, 'common/WaitLimits.h'))
readme = read(os.path.join(root, 'README.md'))
for name, pattern in (('kStatementSeconds', r'\| `StatementTimeout` \| `(\d+)` \|'),
                      ('kAttachSeconds', r'\(an attach: (\d+) s\)')):
    value = re.search(r'inline constexpr int ' + name + r' = (\d+);', waits_source)
    said = re.findall(pattern, readme)
    if not value or not said:
        fault('README.md', f"no figure of {name} found (the search is broken)")
    elif any(n != value.group(1) for n in said):
        fault('README.md', f"says {', '.join(said)} where {name} of common/WaitLimits.h is {value.group(1)}")

# Box texts.
programs = ['price_check', 'common', 'disc_launcher', 'disc_setup']


def sources(folders, suffixes):
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            if 'stand-in' in dirpath.split(os.sep):
                continue  # the build's stand-in setups, not shipped
            for n in sorted(names):
                if n.endswith(suffixes):
                    yield os.path.join(dirpath, n)


literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def literals(text, shell=False):
    """The string literals of a piece of code, as the program says them:
    adjacent C++ literals are one, and so are a shell command's arguments
    ("a" \\ (newline) "b" is echoed as "a b")."""
    out, last_end = [], None
    for m in literal.finditer(text):
        value = m.group(1).replace('\\"', '"').replace('\\n', ' ')
        gap = text[last_end:m.start()] if last_end is not None else None
        if gap is not None and out and re.fullmatch(r'(\s|\\\n)*', gap):
            out[-1] += (' ' if shell else '') + value
        else:
            out.append(value)
        last_end = m.end()
    return [re.sub(r'\s+', ' ', v) for v in out]


corpus = '\n'.join(v for p in sources(programs + ['disc'], ('.cpp', '.h', '.sh'))
                   for v in literals(read(p), shell=p.endswith('.sh')))
# Messages of programming faults, which a correct build never shows.
internal = {"%1: Parameter '%2' not found", "%1: Parameter index out of range", "%1: Field '%2' not found"}
calls = re.compile(r'\b(?:ShowWarning|\w*Error\w*|failed|fail|badList|dialogs::show|dialogs::error)\s*\(|'
                   r'\bkNoAnswerText\s*=')
messages = set()
for path in sources(programs, ('.cpp', '.h')):
    text = read(path)
    for m in calls.finditer(text):
        for lit in literals(text[m.start():text.find(';', m.end())]):
            # A reason completes a message and begins in lower case ("bozuk
            # sayı", "%1 sayfadan ..."): the message around it is what counts.
            if not re.search(r'[^\W\d_]', lit) or re.match(r'(%\d )?[a-zçğıöşü]', lit) or lit in internal:
                continue
            messages.add((os.path.relpath(path, root), lit))

squeeze_space = lambda s: re.sub(r'\s+', ' ', s).strip()
tables = 0
for doc in docs:
    text = read(os.path.join(root, doc))
    for table in re.findall(r'<!-- boxes:begin -->(.*?)<!-- boxes:end -->', text, flags=re.S):
        tables += 1
        for line in table.strip().splitlines()[2:]:
            first = line.strip().strip('|').split('|')[0]
            for span in re.findall(r'`([^`]+)`', first):
                for piece in squeeze_space(span).split('…'):
                    piece = piece.strip()
                    if len(piece) >= 3 and piece not in corpus:
                        fault(doc, f"box text not in the programs' code: \"{piece}\" (of `{span}`)")
        plain = squeeze_space(table.replace('`', ''))
        for path, message in sorted(messages):
            for piece in re.split(r'%\d', squeeze_space(message)):
                piece = piece.strip()
                if len(piece) >= 3 and piece not in plain:
                    fault(doc, f"the troubleshooting table lacks the message \"{message}\" of {path}")
                    break
if tables == 0:
    fault('README.md', "no troubleshooting table (<!-- boxes:begin --> ... <!-- boxes:end -->)")
if len(messages) < 10:
    fault('tests/check-docs.py', f"found only {len(messages)} messages in the code: the search is broken")

# The README's two commands.
readme = read(os.path.join(root, 'README.md'))
for command in ('bash scripts/run-tervalin.sh', 'bash scripts/test.sh'):
    if f"```sh\n{command}\n```" not in readme:
        fault('README.md', f"the command block `{command}` is gone")

faults = list(dict.fromkeys(faults))  # a fault met twice is said once
for f in faults:
    print(f)
print(f"{len(docs)} pages, {len(messages)} messages of the code checked: "
      + ("all as the tree is" if not faults else f"{len(faults)} faults"))
sys.exit(1 if faults else 0)
