#!/usr/bin/env python3
"""Renders the first pages of every PDF of a folder with the address-sanitizer build of
parch_render_page, and pdftoppm beside it, and prints what went wrong and how much memory each
took. Slow; not part of the test command.

    tools/asan-render-corpus.py [--corpus DIR] [--passwords TSV] [--tool PATH] [--pages 3]
                                [--dpi 72] [--jobs 3] [--timeout 60] [--keep DIR]

Per page it records a sanitizer report, a crash (death by a signal), a render over the time
limit, and the peak resident memory (/usr/bin/time -f %M) of both renderers. Reports are kept
as text files under --keep. The summary table gives files, pages, reports, crashes, pages over
the limit and the worst memory ratio (ours over pdftoppm's) with its page. The sanitizer's own
shadow memory and quarantine inflate our side of the ratio.
"""

import argparse
import concurrent.futures
import os
import re
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer")


def read_passwords(path):
    passwords = {}
    if path and Path(path).is_file():
        for line in Path(path).read_text().splitlines()[1:]:
            name, _, password = line.partition("\t")
            if name:
                passwords[name] = password
    return passwords


def page_count(pdf, password):
    command = ["pdfinfo"] + (["-opw", password, "-upw", password] if password else []) + [str(pdf)]
    try:
        out = subprocess.run(command, capture_output=True, text=True, timeout=60).stdout
    except subprocess.TimeoutExpired:
        return None
    match = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(match.group(1)) if match else None


def timed(command, timeout, env=None):
    """Runs command under /usr/bin/time in its own process group; gives (return code, stderr,
    peak KB, timed out). A negative return code is the signal the command died of."""
    with tempfile.NamedTemporaryFile(suffix=".time") as record:
        process = subprocess.Popen(["/usr/bin/time", "-o", record.name, "-f", "%M %x"] + command,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                                   start_new_session=True)
        try:
            _, err = process.communicate(timeout=timeout)
            over = False
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            _, err = process.communicate()
            over = True
        record_text = Path(record.name).read_text()
    fields = record_text.split()
    text = err.decode("utf-8", "replace")
    code = process.returncode
    signalled = re.search(r"Command terminated by signal (\d+)", record_text)
    if signalled:
        code = -int(signalled.group(1))
    elif len(fields) >= 2 and fields[-1].lstrip("-").isdigit():
        code = int(fields[-1])
    peak = int(fields[-2]) if len(fields) >= 2 and fields[-2].isdigit() else 0
    return code, text, peak, over


def render(task, args, scratch):
    pdf, page, password = task
    out = Path(scratch) / f"{os.getpid()}-{pdf.stem}-{page}.bmp"
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    ours = [args.tool, str(pdf), str(page), str(args.dpi), str(out)] + ([password] if password else [])
    code, err, peak, over = timed(ours, args.timeout, env)
    out.unlink(missing_ok=True)
    prefix = Path(scratch) / f"{os.getpid()}-ppm"
    theirs = ["pdftoppm", "-r", str(args.dpi), "-f", str(page), "-l", str(page), "-singlefile"]
    # The list gives one password, the owner's or a user's: pdftoppm tries it as both.
    theirs += (["-opw", password, "-upw", password] if password else []) + [str(pdf), str(prefix)]
    _, _, their_peak, _ = timed(theirs, args.timeout)
    for leftover in Path(scratch).glob(f"{os.getpid()}-ppm*"):
        leftover.unlink(missing_ok=True)
    report = err if SANITIZER_REPORT.search(err) else ""
    # The sanitizer ends a process it reports on with exit code 1; a signal is a crash.
    crashed = code < 0 and not over
    return {"pdf": pdf, "page": page, "code": code, "report": report, "crashed": crashed,
            "stderr": err, "over": over, "peak": peak, "their_peak": their_peak}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default="/work/shared/corpus/qpdf")
    parser.add_argument("--passwords", default="/work/shared/corpus/qpdf-passwords.tsv")
    parser.add_argument("--tool", default=str(ROOT / "build/asan/bin/parch_render_page"))
    parser.add_argument("--pages", type=int, default=3)
    parser.add_argument("--dpi", type=int, default=72)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=int, default=60)
    parser.add_argument("--keep", default=str(ROOT / "build/asan-render-corpus"))
    args = parser.parse_args()
    if not Path(args.tool).is_file():
        sys.exit(f"{args.tool} missing: cmake --build --preset asan --target parch_render_page")
    passwords = read_passwords(args.passwords)
    files = sorted(Path(args.corpus).glob("*.pdf"))
    tasks = []
    for pdf in files:
        password = passwords.get(pdf.name, "")
        count = page_count(pdf, password)
        pages = min(args.pages, count) if count else args.pages
        tasks += [(pdf, page, password) for page in range(1, pages + 1)]
    keep = Path(args.keep)
    keep.mkdir(parents=True, exist_ok=True)
    results = []
    with tempfile.TemporaryDirectory() as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for result in pool.map(lambda task: render(task, args, scratch), tasks):
            results.append(result)
            name = f"{result['pdf'].name} page {result['page']}"
            if result["report"] or result["crashed"] or result["over"]:
                kind = "report" if result["report"] else "crash" if result["crashed"] else "over time"
                print(f"{kind}: {name} (exit {result['code']})", flush=True)
                (keep / f"{result['pdf'].stem}-{result['page']}.txt").write_text(result["stderr"])
    measured = [r for r in results if r["peak"] and r["their_peak"] and not r["over"]]
    worst = max(measured, key=lambda r: r["peak"] / r["their_peak"], default=None)
    rows = [("files", str(len(files))), ("pages", str(len(results))),
            ("rendered (exit 0)", str(sum(r["code"] == 0 for r in results))),
            ("sanitizer reports", str(sum(bool(r["report"]) for r in results))),
            ("crashes", str(sum(r["crashed"] for r in results))),
            (f"over {args.timeout} s", str(sum(r["over"] for r in results)))]
    if worst:
        rows.append(("worst memory ratio", f"{worst['peak'] / worst['their_peak']:.1f} "
                     f"({worst['peak'] // 1024} MB / {worst['their_peak'] // 1024} MB, "
                     f"{worst['pdf'].name} page {worst['page']})"))
    width = max(len(label) for label, _ in rows)
    print()
    for label, value in rows:
        print(f"{label.ljust(width)}  {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
