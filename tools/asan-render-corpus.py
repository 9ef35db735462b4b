#!/usr/bin/env python3
"""Renders the first pages of every PDF of a folder with the address-sanitizer build of
parch_render_page, and pdftoppm beside it, and prints what went wrong and how much memory each
took. Slow; not part of the test command.

    tools/asan-render-corpus.py [--corpus DIR] [--recursive] [--passwords TSV] [--tool PATH]
                                [--memory-tool PATH] [--pages 3] [--dpi 72] [--jobs 3]
                                [--timeout 60] [--keep DIR]

Per page it records a sanitizer report, a crash (death by a signal), a render over the time
limit, the render's time and the peak resident memory (/usr/bin/time) of both renderers.
The sanitizer's own shadow memory and quarantine inflate the sanitized build's peak, so with
--memory-tool (an unsanitized parch_render_page, by default the default preset's when built)
each page is rendered once more by that build alone, and its peak is the one set against
pdftoppm's. --recursive takes the PDFs of every subfolder (the real-world corpus's unpacked
packages), each content once. Reports are kept as text files under --keep, beside pages.tsv
with every page's figures. The summary table gives files, pages, reports, crashes, pages over
the limit, the slowest page, the worst memory ratio (ours over pdftoppm's) and every page above
1.5x pdftoppm's peak.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MEMORY_RATIO = 1.5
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
    peak KB, seconds, timed out). A negative return code is the signal the command died of."""
    with tempfile.NamedTemporaryFile(suffix=".time") as record:
        process = subprocess.Popen(["/usr/bin/time", "-o", record.name, "-f", "%M %e %x"] + command,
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
    peak = int(fields[-3]) if len(fields) >= 3 and fields[-3].isdigit() else 0
    seconds = float(fields[-2]) if len(fields) >= 3 and re.fullmatch(r"[\d.]+", fields[-2]) else timeout
    return code, text, peak, seconds, over


def render(task, args, scratch):
    pdf, page, password = task
    # Pages render side by side and files of two folders may share a name: each render writes
    # under a name of its own.
    name = f"{threading.get_ident()}-{page}"
    out = Path(scratch) / f"{name}.bmp"
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    arguments = [str(pdf), str(page), str(args.dpi), str(out)] + ([password] if password else [])
    code, err, sanitized_peak, seconds, over = timed([args.tool] + arguments, args.timeout, env)
    out.unlink(missing_ok=True)
    peak, plain_code = sanitized_peak, code
    if args.memory_tool:
        plain_code, _, peak, _, _ = timed([args.memory_tool] + arguments, args.timeout)
        out.unlink(missing_ok=True)
    prefix = Path(scratch) / f"{name}-ppm"
    theirs = ["pdftoppm", "-r", str(args.dpi), "-f", str(page), "-l", str(page), "-singlefile"]
    # The list gives one password, the owner's or a user's: pdftoppm tries it as both.
    theirs += (["-opw", password, "-upw", password] if password else []) + [str(pdf), str(prefix)]
    their_code, _, their_peak, _, _ = timed(theirs, args.timeout)
    # A render that failed (pdftoppm gives up on some damaged files that we read) says nothing
    # about the memory a page takes: only pages both rendered are set side by side.
    compared = plain_code == 0 and their_code == 0 and peak > 0 and their_peak > 0
    for leftover in Path(scratch).glob(f"{name}-ppm*"):
        leftover.unlink(missing_ok=True)
    report = err if SANITIZER_REPORT.search(err) else ""
    # The sanitizer ends a process it reports on with exit code 1; a signal is a crash.
    crashed = code < 0 and not over
    return {"pdf": pdf, "page": page, "code": code, "report": report, "crashed": crashed,
            "stderr": err, "over": over, "seconds": seconds, "sanitized_peak": sanitized_peak,
            "peak": peak, "their_peak": their_peak, "compared": compared}


def corpus_files(folder, recursive):
    """The PDFs of the folder (and its subfolders when recursive), each content once: a package
    may ship one document twice."""
    candidates = sorted(Path(folder).rglob("*.pdf") if recursive else Path(folder).glob("*.pdf"))
    files, seen = [], set()
    for path in candidates:
        if path.is_symlink() or not path.is_file():
            continue
        digest = hashlib.sha1(path.read_bytes()).hexdigest()
        if digest not in seen:
            seen.add(digest)
            files.append(path)
    return files


def ratio(result):
    return result["peak"] / result["their_peak"]


def page_name(result, root):
    path = result["pdf"]
    return f"{path.relative_to(root) if path.is_relative_to(root) else path} page {result['page']}"


def write_pages(results, root, keep):
    lines = ["page\texit\tseconds\tsanitized KB\tours KB\tpdftoppm KB\tratio"]
    for r in results:
        shown = f"{ratio(r):.2f}" if r["compared"] else ""
        lines.append(f"{page_name(r, root)}\t{r['code']}\t{r['seconds']:.1f}\t{r['sanitized_peak']}\t"
                     f"{r['peak']}\t{r['their_peak']}\t{shown}")
    (keep / "pages.tsv").write_text("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default="/work/shared/corpus/qpdf")
    parser.add_argument("--recursive", action="store_true", help="also the PDFs of every subfolder")
    parser.add_argument("--passwords", default="/work/shared/corpus/qpdf-passwords.tsv")
    parser.add_argument("--tool", default=str(ROOT / "build/asan/bin/parch_render_page"))
    plain = ROOT / "build/default/bin/parch_render_page"
    parser.add_argument("--memory-tool", default=str(plain) if plain.is_file() else "",
                        help="unsanitized parch_render_page whose peak memory is compared ('' for none)")
    parser.add_argument("--pages", type=int, default=3)
    parser.add_argument("--dpi", type=int, default=72)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=int, default=60)
    parser.add_argument("--keep", default=str(ROOT / "build/asan-render-corpus"))
    args = parser.parse_args()
    if not Path(args.tool).is_file():
        sys.exit(f"{args.tool} missing: cmake --build --preset asan --target parch_render_page")
    passwords = read_passwords(args.passwords)
    if args.memory_tool and not Path(args.memory_tool).is_file():
        sys.exit(f"{args.memory_tool} missing")
    if not 1 <= args.jobs <= 4:
        sys.exit("--jobs takes 1 to 4: more pages at once starve the machine's other work")
    root = Path(args.corpus)
    files = corpus_files(root, args.recursive)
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
            name = page_name(result, root)
            if result["report"] or result["crashed"] or result["over"]:
                kind = "report" if result["report"] else "crash" if result["crashed"] else "over time"
                print(f"{kind}: {name} (exit {result['code']})", flush=True)
                (keep / f"{result['pdf'].stem}-{result['page']}.txt").write_text(result["stderr"])
    write_pages(results, root, keep)
    measured = [r for r in results if r["compared"] and not r["over"]]
    worst = max(measured, key=ratio, default=None)
    slowest = max(results, key=lambda r: r["seconds"], default=None)
    above = sorted((r for r in measured if ratio(r) > MEMORY_RATIO), key=ratio, reverse=True)
    rows = [("files", str(len(files))), ("pages", str(len(results))),
            ("rendered (exit 0)", str(sum(r["code"] == 0 for r in results))),
            ("sanitizer reports", str(sum(bool(r["report"]) for r in results))),
            ("crashes", str(sum(r["crashed"] for r in results))),
            (f"over {args.timeout} s", str(sum(r["over"] for r in results)))]
    if slowest:
        rows.append(("slowest page (sanitized)", f"{slowest['seconds']:.1f} s ({page_name(slowest, root)})"))
    side = "unsanitized" if args.memory_tool else "sanitized"
    if worst:
        rows.append((f"worst memory ratio ({side})", f"{ratio(worst):.2f} "
                     f"({worst['peak'] // 1024} MB / {worst['their_peak'] // 1024} MB, {page_name(worst, root)})"))
    rows.append(("pages both rendered, memory compared", str(len(measured))))
    rows.append((f"pages above {MEMORY_RATIO}x pdftoppm", str(len(above))))
    width = max(len(label) for label, _ in rows)
    print()
    for label, value in rows:
        print(f"{label.ljust(width)}  {value}")
    for r in above:
        print(f"  {ratio(r):.2f}  {r['peak'] // 1024} MB / {r['their_peak'] // 1024} MB  {page_name(r, root)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
