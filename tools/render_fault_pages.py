#!/usr/bin/python3
"""Checks the page renderer on the pages of make_render_fault_pages.py: each must be within
tolerance of the peer its entry names (pdftoppm, whose reading of these faults we follow, or for
font stand-ins either peer, as they draw stand-ins differently) at 72 and 96 dpi, and
mutool's trace must report a page's shadings or patterns exactly when the page has them (such
pages are not compared: shadings and patterns are not painted).

Usage: render_fault_pages.py --renderer PATH --out FOLDER [--jobs N] [PAGE-FILE ...]

The pages are made in FOLDER/pages when their manifest is missing or older than the maker. Naming
files checks only those. Writes a comparison picture (ours, pdftoppm, mutool, the differences) for
every page into FOLDER/pictures, passed or not, and exits 1 when a page fails, 2 on bad arguments.
Pages are checked as many at a time as the processors this process may run on (--jobs); each
render has a time limit of its own, so a loaded machine makes the run longer, never a page fail.
"""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys

import render_pixels as rp

RESOLUTIONS = (72, 96)


def fault_pages(folder):
    manifest = os.path.join(folder, "manifest.json")
    maker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_render_fault_pages.py")
    if not os.path.exists(manifest) or os.path.getmtime(manifest) < os.path.getmtime(maker):
        subprocess.run([sys.executable, maker, folder], check=True)
    with open(manifest) as f:
        return json.load(f)


def check_render(entry, path, dpi, renderer, out, cache):
    """A failure text, or the empty text when ours is within tolerance of the peer."""
    peers = {peer: rp.render_peer(peer, path, entry["page"], dpi, cache) for peer in rp.PEERS}
    stem = "%s-p%d-%d" % (os.path.splitext(entry["file"])[0], entry["page"], dpi)
    ours = rp.render_ours(renderer, path, entry["page"], dpi, os.path.join(out, stem + ".bmp"))
    pictures = {side: rp.load(render) for side, render in dict(peers, ours=ours).items()}
    panels = [(side, pictures[side]) for side in ("ours",) + rp.PEERS]
    panels += [("ours - " + peer, rp.amplified_difference(pictures["ours"], pictures[peer]))
               for peer in rp.PEERS if pictures["ours"] is not None and pictures[peer] is not None]
    rp.side_by_side(panels, os.path.join(out, "pictures", stem + ".png"))
    if ours.ok:
        os.remove(ours.image)
    if pictures["ours"] is None:
        return "ours failed: %s" % ours.error
    problems = []
    for peer in entry["peers"]:
        if pictures[peer] is None:
            problems.append("%s failed: %s" % (peer, peers[peer].error))
            continue
        stats = rp.difference(pictures["ours"], pictures[peer])
        if stats["ok"]:
            return ""
        problems.append("vs %s: %s" % (peer, rp.describe(stats)))
    return "; ".join(problems)


def check_trace(entry, path, cache):
    if not entry.get("traced", True):
        return ""
    # mutool asks for the password of a file whose attached files alone are encrypted
    facts = rp.trace_page(path, entry["page"], cache, entry.get("trace_password", ""))
    if facts is None:
        return "mutool cannot trace the page"
    if facts["shading_pattern"] != entry["shading_pattern"]:
        return "the trace reports shadings or patterns: %s, expected %s" % (facts["shading_pattern"],
                                                                           entry["shading_pattern"])
    return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if not (os.path.isfile(args.renderer) and os.access(args.renderer, os.X_OK)):
        print("no renderer at %s" % args.renderer, file=sys.stderr)
        return 2
    if args.jobs < 1:
        print("--jobs needs at least 1", file=sys.stderr)
        return 2
    out = os.path.abspath(args.out)
    folder, cache = os.path.join(out, "pages"), os.path.join(out, "cache")
    for made in (folder, cache, os.path.join(out, "pictures")):
        os.makedirs(made, exist_ok=True)
    entries = [e for e in fault_pages(folder) if not args.files or e["file"] in args.files]
    if not entries:
        print("no such pages", file=sys.stderr)
        return 2

    renderer = os.path.abspath(args.renderer)

    def check_entry(entry):
        path = os.path.join(folder, entry["file"])
        problems = [check_trace(entry, path, cache)]
        # shadings and patterns are not painted: their pages are only traced
        resolutions = () if entry["shading_pattern"] else entry.get("resolutions", RESOLUTIONS)
        problems += ["@%d %s" % (dpi, problem) for dpi in resolutions
                     for problem in [check_render(entry, path, dpi, renderer, out, cache)] if problem]
        return [p for p in problems if p]

    failures = 0
    # the pages' checks are processes of their own: threads wait for them side by side, and the
    # results are printed in the manifest's order
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for entry, problems in zip(entries, pool.map(check_entry, entries)):
            failures += bool(problems)
            print("%-5s %s#%d (%s)%s" % ("FAIL" if problems else "ok", entry["file"], entry["page"], entry["fault"],
                                         "".join("\n      " + p for p in problems)), flush=True)
    print("%d of %d pages fail; pictures in %s" % (failures, len(entries), os.path.join(out, "pictures")))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
