#!/usr/bin/python3
"""The random-page oracle: pages of make_random_pages.py drawn by ours, pdftoppm and mutool.

Usage: random_page_oracle.py --renderer PATH --out FOLDER [--seeds LIST] [--campaign N [--first S]]
                             [--minimize] [--jobs N] [--dpi D ...] [--verbose]

Each seed's page is rendered at 72 and 96 dpi (or --dpi) by ours (parch_render_page), `pdftoppm
-cropbox` and `mutool draw`, and compared as the pixel oracle (render_oracle.py) compares: a
render fails when both peers work and are within tolerance of each other while ours is within
tolerance of neither. Pages the peers disagree on are counted, not judged.

Without --seeds or --campaign the fixed seeds below run (the test command's set). --campaign N
checks the N seeds from --first (default 1) on; --seeds takes a list such as 1-40,77. For each
failing seed the oracle prints the seed, the failing resolutions with their statistics and the
page's content; with --minimize also the smallest content found that still fails (chunks, then
lines left out one at a time while the render still fails at the same resolution). Writes the
failing pages and a comparison picture of each into FOLDER/failures; exits 1 when a render
fails, 2 on bad arguments.
"""

import argparse
import concurrent.futures
import copy
import os
import shutil
import sys
import tempfile
import time

import make_random_pages as pages
import render_oracle
import render_pixels as rp

RESOLUTIONS = (72, 96)
# The set the test command runs: seeds of the first 111 whose pages the two peers agree on at both
# resolutions, and which ours draws within tolerance once numbers with a "+" sign are read; then
# seeds of the campaigns that found a fault (1305: stroked text in a CFF program; 11005: a JPEG 2000
# image's Decode array; 12924: thin dashes under a turning, stretching matrix).
FIXED_SEEDS = "2,6,7,17,18,19,26,28,29,31,32,33,40,45,58,60,62,70,82,86,90,91,93,94,95,96,101,104,108,111,1305,11005,12924"


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        first, _, last = part.strip().partition("-")
        seeds += range(int(first), int(last or first) + 1)
    return seeds


class Checker:
    """Renders and judges pages; one scratch folder per page, removed when judged."""

    def __init__(self, renderer, out, fonts, resolutions):
        self.renderer, self.out, self.fonts, self.resolutions = renderer, out, fonts, resolutions

    def failures(self, page, chunks=None, resolutions=None, keep_as=None):
        """{dpi: record} of the failing renders of the page (with chunks in place of its own).
        keep_as names a folder and stem to keep the page and comparison pictures under."""
        scratch = tempfile.mkdtemp(prefix="seed-%d-" % page.seed, dir=os.path.join(self.out, "scratch"))
        try:
            path = os.path.join(scratch, "page.pdf")
            pages.write_page(page, path, self.fonts, chunks)
            failed = {}
            for dpi in resolutions or self.resolutions:
                record, renders = self.judge(path, dpi, scratch)
                if record["agreed"] and not record["passed"]:
                    failed[dpi] = record
                    if keep_as:
                        self.keep(path, renders, dpi, keep_as)
                elif not record["agreed"]:
                    failed.setdefault("not agreed", []).append(dpi)
            return failed
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def judge(self, path, dpi, scratch):
        peers = {peer: rp.render_peer(peer, path, 1, dpi, scratch) for peer in rp.PEERS}
        ours = rp.render_ours(self.renderer, path, 1, dpi, os.path.join(scratch, "ours-%d.bmp" % dpi))
        return render_oracle.compare(peers, ours, dpi), dict(peers, ours=ours)

    def keep(self, path, renders, dpi, stem):
        shutil.copyfile(path, stem + ".pdf")
        pictures = {side: rp.load(render) for side, render in renders.items()}
        panels = [(side, pictures[side]) for side in ("ours",) + rp.PEERS]
        panels += [("ours - " + peer, rp.amplified_difference(pictures["ours"], pictures[peer]))
                   for peer in rp.PEERS if pictures["ours"] is not None and pictures[peer] is not None]
        rp.side_by_side(panels, "%s-%d.png" % (stem, dpi))


def minimize(checker, page, dpi):
    """The smallest page found that still fails at dpi: whole chunks left out first, then single
    lines, then single lines of the forms what is left draws. What keeps the rest well formed
    stays: q, Q, BT, ET, the font a text names and the moves that start subpaths."""
    page = copy.copy(page)
    page.forms = list(page.forms)

    def fails(chunks):
        return dpi in checker.failures(page, chunks, (dpi,))

    chunks = [list(chunk) for chunk in page.chunks]
    index = 0
    while index < len(chunks) and len(chunks) > 1:
        candidate = chunks[:index] + chunks[index + 1:]
        if fails(candidate):
            chunks = candidate
        else:
            index += 1
    for number in range(len(chunks)):
        chunks[number] = shortened(chunks[number],
                                   lambda lines: fails(chunks[:number] + [lines] + chunks[number + 1:]))
    for number, (name, lines, form_matrix) in enumerate(page.forms):
        if "/%s " % name not in printable(chunks):
            continue

        def form_fails(candidate):
            kept = page.forms[number]
            page.forms[number] = (name, candidate, form_matrix)
            failing = fails(chunks)
            page.forms[number] = kept
            return failing
        page.forms[number] = (name, shortened(lines, form_fails), form_matrix)
    page.chunks = chunks
    return page


def shortened(lines, fails):
    """lines without each line whose leaving out still fails, one at a time."""
    lines, line = list(lines), 0
    while line < len(lines):
        if not is_structure(lines[line]) and fails(lines[:line] + lines[line + 1:]):
            del lines[line]
        else:
            line += 1
    return lines


def is_structure(line):
    return isinstance(line, str) and (line in ("q", "Q", "BT", "ET") or line.endswith((" Tf", " m")))


def printable(chunks):
    lines = []
    for chunk in chunks:
        for line in chunk:
            if isinstance(line, bytes):
                head, _, rest = line.partition(b" ID ")
                line = "%s ID <%d bytes> EI" % (head.decode("latin-1"), len(rest) - len(b"\nEI"))
            lines.append("    " + line)
    return "\n".join(lines)


def named_resources(page, chunks):
    """What the fonts, images and forms the content names are."""
    text = printable(chunks)
    named = ["%s %s" % (name, kind) for name, kind, _ in page.fonts if "/%s " % name in text]
    for name, image in page.images:
        if "/%s " % name in text:
            named.append("%s %s filters %s %s" % (name, image.entries, image.filters, image.parameters or ""))
    named += ["%s, a form %s:\n%s" % (name, "of matrix %s" % [round(v, 4) for v in form_matrix] if form_matrix else
                                      "without a matrix", printable([lines]))
              for name, lines, form_matrix in page.forms if "/%s " % name in text]
    return "; ".join(named) or "nothing"


def describe(record):
    parts = ["vs %s: %s" % (peer, rp.describe(record["vs_" + peer])) for peer in rp.PEERS if "vs_" + peer in record]
    parts += ["%s failed: %s" % (side, error) for side, error in record["errors"].items()]
    return "; ".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--renderer", required=True, help="parch_render_page")
    parser.add_argument("--out", required=True, help="folder of the fonts, scratch files and failing pages")
    parser.add_argument("--seeds", help="seeds to check, as 1-40,77 (default: the fixed seeds)")
    parser.add_argument("--campaign", type=int, help="check this many seeds from --first on")
    parser.add_argument("--first", type=int, default=1)
    parser.add_argument("--minimize", action="store_true", help="print the smallest failing content too")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--dpi", type=int, nargs="+", default=list(RESOLUTIONS))
    parser.add_argument("--verbose", action="store_true", help="a line for every seed, and the resolutions not agreed")
    args = parser.parse_args()
    if not (os.path.isfile(args.renderer) and os.access(args.renderer, os.X_OK)):
        print("no renderer at %s" % args.renderer, file=sys.stderr)
        return 2
    if args.jobs < 1 or (args.campaign is not None and args.campaign < 1):
        print("--jobs and --campaign need at least 1", file=sys.stderr)
        return 2
    seeds = list(range(args.first, args.first + args.campaign)) if args.campaign else \
        parse_seeds(args.seeds or FIXED_SEEDS)

    out = os.path.abspath(args.out)
    failures_folder = os.path.join(out, "failures")
    for folder in (os.path.join(out, "scratch"), failures_folder):
        os.makedirs(folder, exist_ok=True)
    for old in os.listdir(failures_folder):
        os.remove(os.path.join(failures_folder, old))
    checker = Checker(os.path.abspath(args.renderer), out, pages.fixture_fonts(os.path.join(out, "fonts")),
                      args.dpi)

    def check(seed):
        page = pages.generate(seed)
        failed = checker.failures(page, keep_as=os.path.join(failures_folder, "seed-%d" % seed))
        minimal = None
        if args.minimize and any(isinstance(dpi, int) for dpi in failed):
            dpi = min(dpi for dpi in failed if isinstance(dpi, int))
            minimal = minimize(checker, page, dpi)
            checker.failures(minimal, None, (dpi,), os.path.join(failures_folder, "seed-%d-minimal" % seed))
        return page, failed, minimal

    started = time.monotonic()
    failing, disagreed, renders = 0, 0, 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for seed, (page, failed, minimal) in zip(seeds, pool.map(check, seeds)):
            renders += len(args.dpi)
            disagreed += len(failed.get("not agreed", []))
            judged = {dpi: record for dpi, record in failed.items() if isinstance(dpi, int)}
            if args.verbose:
                print("%s seed %d: not agreed at %s" % ("FAIL" if judged else "ok", seed,
                                                       failed.get("not agreed") or "none"))
            if not judged:
                continue
            failing += 1
            print("FAIL seed %d" % seed)
            for dpi, record in sorted(judged.items()):
                print("  @%d %s" % (dpi, describe(record)))
            print("  features: %s" % ", ".join(sorted(page.features)))
            print("  content:\n%s" % printable(page.chunks))
            if minimal is not None:
                print("  minimal content:\n%s" % printable(minimal.chunks))
                print("  it names: %s" % named_resources(minimal, minimal.chunks))
            sys.stdout.flush()
    print("%d of %d seeds fail (%d renders, %d of them not agreed by the peers) in %.0f s; failing pages in %s"
          % (failing, len(seeds), renders, disagreed, time.monotonic() - started, failures_folder))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
