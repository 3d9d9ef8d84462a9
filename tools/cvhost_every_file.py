#!/usr/bin/env python3
"""Runs cvhost on every file of the fuzz corpora, their regression inputs
and the project's test fixtures, the way a user would open each kind of
file, and fails when any run ends by a signal or with an exit code other
than 0 (done) or 1 (refused with a message).

    cvhost_every_file.py CVHOST DIR...

A folder named like a fuzz target holds that target's inputs (corpus/dbf:
two length bytes, the table, then its memo file; corpus/text: one shape
byte, then the text); other files are taken by their extension. A refused
answer script is a wrong argument of the command line: there exit 2 is the
answer too.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

SHEETS = {'.xls', '.wks', '.wk1', '.wkt', '.wt1', '.wb1'}


def allowed(kind):
    """The exit codes a run on an input of this kind may end with."""
    return (0, 1, 2) if kind == 'answers' else (0, 1)


def runs_for(path, kind, work):
    """The cvhost command lines for one input, after placing it in work."""
    data = open(path, 'rb').read()
    ext = os.path.splitext(path)[1].lower()
    if kind == 'dbf':
        split = min(int.from_bytes(data[:2].ljust(2, b'\0'), 'little'), max(len(data) - 2, 0))
        open(os.path.join(work, 'T.DBF'), 'wb').write(data[2:2 + split])
        open(os.path.join(work, 'T.DBT'), 'wb').write(data[2 + split:])
        return [['table', 'info', 'T.DBF'], ['table', 'dump', 'T.DBF'], ['table', 'list']]
    if kind == 'native' or ext == '.db':
        shutil.copyfile(path, os.path.join(work, 'T.DB'))
        return [['table', 'info', 'T.DB'], ['table', 'dump', 'T.DB'], ['table', 'list']]
    if ext == '.dbf':
        shutil.copyfile(path, os.path.join(work, 'T.DBF'))
        return [['table', 'info', 'T.DBF'], ['table', 'dump', 'T.DBF']]
    if kind == 'text':
        shape = data[0] if data else 0
        sep = ',;\t|'[(shape >> 1) & 3]
        name = 'in.txt'
        open(os.path.join(work, name), 'wb').write(data[1:])
        if shape & 1:
            return [['import', '--silent', '--type', 'delimited', '--quote', 'none', name, 'T.DB']]
        return [['import', '--silent', '--type', 'delimited', '--sep', sep, name, 'T.DB'],
                ['import', '--silent', '--type', 'delimited', '--sep', sep, '--table-kind', 'dbase', name,
                 'T.DBF']]
    if kind == 'langdrv' or ext == '.ld':
        os.makedirs(os.path.join(work, 'ld'), exist_ok=True)
        shutil.copyfile(path, os.path.join(work, 'ld', 'FUZZ.LD'))
        return [['ld', 'info', os.path.join(work, 'ld', 'FUZZ.LD')]]
    if kind == 'answers':
        shutil.copyfile(path, os.path.join(work, 'answers.txt'))
        return [['--answers', 'answers.txt', 'table', 'list']]
    if kind in ('excel', 'dossheet') or ext in SHEETS:
        name = 'in' + (ext if ext in SHEETS else '.xls' if kind == 'excel' else '.wk1')
        shutil.copyfile(path, os.path.join(work, name))
        runs = [['import', '--silent', name, 'T.DB'],
                ['import', '--silent', '--names', '--table-kind', 'dbase', name, 'T.DBF']]
        return runs if name.endswith('.wb1') else [['sheet', 'ranges', name]] + runs
    if kind == 'form' or ext in ('.fsv', '.rsv', '.ft', '.fp'):
        shutil.copyfile(path, os.path.join(work, 'in.fsv'))
        return [['form', 'show', 'in.fsv']]
    if kind == 'picture':
        # The mode byte of the fuzz target goes; the rest is the picture file.
        open(os.path.join(work, 'in.pic'), 'wb').write(data[1:])
        open(os.path.join(work, 'load.txt'), 'w').write('Bild\n@in.pic\n')
        return [['form', 'add', 'p.fsl', '--class', 'bitmap', '--file', 'in.pic'],
                ['table', 'create', 'P', 'Bild:G'], ['table', 'load', 'P', 'load.txt'],
                ['table', 'dump', 'P', '--blob-dir', 'out']]
    if ext in ('.txt', '.csv'):
        shutil.copyfile(path, os.path.join(work, 'in' + ext))
        return [['import', '--silent', 'in' + ext, 'T.DB']]
    return []


def check(path, kind):
    """Runs cvhost on one input; answers (runs, failure lines)."""
    failures = []
    runs = 0
    with tempfile.TemporaryDirectory(prefix='cvfiles_') as work:
        env = dict(os.environ, CV_WINDIR=os.path.join(work, 'win'), LDPATH=os.path.join(work, 'ld'))
        # In a sanitized build a report ends the run with its own code.
        env.setdefault('ASAN_OPTIONS', 'exitcode=86:detect_leaks=0')
        env.setdefault('UBSAN_OPTIONS', 'exitcode=86:print_stacktrace=1')
        for args in runs_for(path, kind, work):
            runs += 1
            try:
                r = subprocess.run([CVHOST, '--workdir', work] + args, cwd=work, env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
                code = r.returncode
            except subprocess.TimeoutExpired:
                code = 'timeout'
            if code not in allowed(kind):
                failures.append('%s: cvhost %s ended with %s' % (path, ' '.join(args), code))
    return runs, failures


def main():
    global CVHOST
    CVHOST = os.path.abspath(sys.argv[1])
    inputs = []
    for top in sys.argv[2:]:
        for root, _, files in os.walk(top):
            kind = os.path.basename(root)
            inputs += [(os.path.join(root, f), kind) for f in sorted(files) if not f.endswith('.md')]
    count = bad = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for runs, failures in pool.map(lambda a: check(*a), inputs):
            count += runs
            bad += len(failures)
            for f in failures:
                print(f)
    print('%d runs, %d ended by a signal, a timeout or an exit code not allowed' % (count, bad))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
