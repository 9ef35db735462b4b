#!/usr/bin/python3
"""Real-world pages that no one here wrote: PDFs shipped in Debian's documentation packages, and
how our page renderer draws them beside pdftoppm and mutool.

Usage: realworld_corpus.py [--folder FOLDER] [--renderer PATH] [--jobs N] [--memory] [--time]

The packages are downloaded with `apt-get download` and unpacked with `dpkg-deb -x` into
FOLDER/packages (default build/realworld-corpus): nothing is installed, and a package already
unpacked is not fetched again. Their PDFs (gzipped ones unpacked) were made by many tools: pdfTeX,
LuaTeX, XeTeX and dvipdfmx, Ghostscript, cairo, Word and LibreOffice, Apache FOP, R, matplotlib,
Go's gofpdf, Perl's PDF writers, scanners. Of each package at most FILES_PER_PACKAGE files are
taken, spread over its file sizes, and of each file its first PAGES_PER_FILE pages; no maker (the
first word of /Producer, or of /Creator when there is none) gives more than PAGES_PER_MAKER pages,
so no one maker decides the share. The pages chosen are listed in FOLDER/manifest.json.

Each page is rendered at 72 and 96 dpi by ours and both peers and compared as the render oracle
does (render_oracle.py: same tolerance, same categories). The target: at least 97 % of the renders
that the peers agree on and that draw no shading or pattern are within tolerance of pdftoppm (the
oracle's own gate, within tolerance of either peer, is printed beside it).
With --memory, each page is also rendered once more at 72 dpi by ours and by mutool, each alone,
and their peak resident memory is compared (target: ours at most 1.5x mutool's on every page).
With --time, each page is rendered at 96 dpi by ours and by mutool, one process per page and side,
the sides taking turns, TIME_RUNS times each; a side's time is its median processor time (user and
system, from wait4) and the page's ratio is ours over mutool's. Image-heavy pages (images cover
more than half of the page, by mutool's trace) are reported apart, with their own target: ours at
most 1.5x mutool's on each.

Not part of the test command: it downloads about 300 MB and takes a while. Writes FOLDER/report.json
and, for each failing render, a comparison picture under FOLDER/oracle/failures; exits 1 when the
target is missed.
"""

import argparse
import collections
import concurrent.futures
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import render_oracle as oracle
import render_pixels as rp

# Small documentation and data packages whose PDFs come from many different makers.
PACKAGES = (
    "asymptote-doc", "auto-multiple-choice-doc-pdf", "bash-doc", "c++-annotations-pdf", "cups-filters",
    "debian-edu-doc-en", "debian-history", "debmake-doc", "ettercap-common", "eyes17", "fonts-texgyre",
    "forensics-samples-files", "gerbv", "glpk-doc", "gnustep-base-doc", "golang-github-jung-kurt-gofpdf-dev",
    "jmeter-help", "labplot-data", "libpdf-builder-perl", "libsystemc-doc", "libtext-pdf-perl",
    "live-manual-pdf", "nut-doc", "octave-doc", "packaging-tutorial", "paperwork-gtk", "pari-doc",
    "python-matplotlib-data", "python3-graphviz", "python3-pyx-doc", "qtpdf5-examples", "r-doc-pdf", "simh",
    "swig4.0-doc", "tcl-doc", "texworks-help-en", "why3-doc-pdf", "xfig-doc", "yacas-doc",
)
FILES_PER_PACKAGE = 6
PAGES_PER_FILE = 3
PAGES_PER_MAKER = 60
TARGET_SHARE = 0.97
MEMORY_RATIO = 1.5
TIME_DPI = 96
TIME_RUNS = 3
TIME_RATIO = 1.5  # for image-heavy pages
IMAGE_HEAVY_SHARE = 0.5
PEAK_MEMORY_TOOL = "/usr/bin/time"


# --- the packages and their files ---------------------------------------------------------------

def unpack(package, folder):
    """The folder a package is unpacked in, or None when it cannot be fetched."""
    target = os.path.join(folder, "packages", package)
    if os.path.isdir(target):
        return target
    downloads = os.path.join(folder, "downloads")
    os.makedirs(downloads, exist_ok=True)
    fetched = subprocess.run(["apt-get", "download", package], cwd=downloads, capture_output=True)
    debs = [name for name in os.listdir(downloads) if name.startswith(package + "_") and name.endswith(".deb")]
    if fetched.returncode != 0 or not debs:
        print("  %s: not fetched (%s)" % (package, fetched.stderr.decode(errors="replace").strip()[:120]))
        return None
    scratch = target + ".partial"
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    subprocess.run(["dpkg-deb", "-x", os.path.join(downloads, debs[0]), scratch], check=True)
    os.replace(scratch, target)
    return target


def package_pdfs(root):
    """The PDFs under an unpacked package, gzipped ones unpacked beside them."""
    found = []
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            if name.endswith(".pdf.gz"):
                plain = path[:-3]
                if not os.path.exists(plain):
                    with gzip.open(path) as source, open(plain, "wb") as target:
                        shutil.copyfileobj(source, target)
                found.append(plain)
            elif name.endswith(".pdf"):
                found.append(path)
    return sorted(set(found))


def spread(paths, count):
    """At most count paths, spread evenly over their sizes from smallest to largest."""
    paths = sorted(paths, key=os.path.getsize)
    if len(paths) <= count:
        return paths
    step = (len(paths) - 1) / (count - 1)
    return [paths[round(i * step)] for i in range(count)]


def file_info(path):
    """pdfinfo's fields, or None when pdfinfo cannot read the file or it asks for a password."""
    try:
        result = subprocess.run(["pdfinfo", path], capture_output=True, timeout=rp.INFO_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    if result.returncode != 0:
        return None
    fields = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        key, _, value = line.partition(":")
        fields[key.strip()] = value.strip()
    return fields if fields.get("Pages", "").isdigit() and int(fields["Pages"]) > 0 else None


def maker_of(info):
    """The first word of the producer (or the creator), as a family name: "pdfTeX-1.40.24" -> "pdftex"."""
    text = info.get("Producer") or info.get("Creator") or "unknown"
    if "ghostscript" in text.lower():  # "GPL Ghostscript 10.0", "AFPL Ghostscript 8.0"
        return "ghostscript"
    word = re.split(r"[\s/(,;]", text.strip(), maxsplit=1)[0]
    return re.sub(r"[-_ ]?v?[0-9][0-9.]*.*$", "", word).lower() or "unknown"


def choose_pages(folder):
    manifest = os.path.join(folder, "manifest.json")
    chosen, per_maker, seen = [], collections.Counter(), set()
    for package in PACKAGES:
        root = unpack(package, folder)
        if root is None:
            continue
        # A package may ship one document twice (plain and gzipped, or in two folders).
        unique = {}
        for path in package_pdfs(root):
            unique.setdefault(rp.file_key(path), path)
        for key, path in sorted(unique.items(), key=lambda item: item[1]):
            if key in seen:
                del unique[key]
            seen.add(key)
        for path in spread(list(unique.values()), FILES_PER_PACKAGE):
            info = file_info(path)
            if info is None:
                continue
            maker = maker_of(info)
            for page in range(1, min(int(info["Pages"]), PAGES_PER_FILE) + 1):
                if per_maker[maker] >= PAGES_PER_MAKER:
                    break
                per_maker[maker] += 1
                chosen.append({"file": path, "page": page, "package": package, "maker": maker,
                               "producer": info.get("Producer", ""), "creator": info.get("Creator", "")})
    with open(manifest, "w") as f:
        json.dump(chosen, f, indent=1)
    return chosen


# --- memory --------------------------------------------------------------------------------------

def measure_memory(entry, renderer, scratch):
    """Ours and mutool's peak memory for one page at 72 dpi, each alone."""
    base = os.path.join(scratch, "%s-p%d" % (rp.file_key(entry["file"])[:16], entry["page"]))
    ours = peak_memory_kb([renderer, entry["file"], str(entry["page"]), "72", base + "-ours.bmp"])
    mutool = peak_memory_kb(["mutool", "draw", "-q", "-r", "72", "-o", base + "-mutool.png", entry["file"],
                             str(entry["page"])])
    for suffix in ("-ours.bmp", "-mutool.png"):
        if os.path.exists(base + suffix):
            os.remove(base + suffix)
    return {"page": "%s#%d" % (entry["file"], entry["page"]), "ours_kb": ours, "mutool_kb": mutool}


def usage_with_wait4(command):
    """Starts a command and reaps it with wait4, which reports that child's own resource usage;
    None when it fails. Its processor times are its own; its ru_maxrss is not (see peak_memory_kb)."""
    pid = os.posix_spawnp(command[0], command, os.environ,
                          file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                                        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    return usage if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else None


def peak_memory_kb(command):
    """The command's own peak resident memory (kB); None when it fails.

    A child started from this process (spawned or forked) begins with this process's pages, and
    the kernel carries that peak into the child's ru_maxrss across exec: every page would read as
    this script's own peak. GNU time is a small process of its own whose children start small."""
    if not os.access(PEAK_MEMORY_TOOL, os.X_OK):
        raise RuntimeError("%s (GNU time) is needed to measure peak memory" % PEAK_MEMORY_TOOL)
    with tempfile.NamedTemporaryFile("r") as record:
        result = subprocess.run([PEAK_MEMORY_TOOL, "-f", "%M", "-o", record.name] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        lines = record.read().split()
    return int(lines[-1]) if result.returncode == 0 and lines and lines[-1].isdigit() else None


def print_memory(records):
    measured = [r for r in records if r["ours_kb"] and r["mutool_kb"]]
    over = [r for r in measured if r["ours_kb"] > MEMORY_RATIO * r["mutool_kb"]]
    ratios = sorted(r["ours_kb"] / r["mutool_kb"] for r in measured)
    print("\n%-44s %6d" % ("pages measured for memory (72 dpi)", len(measured)))
    if ratios:
        print("%-44s %6.2f" % ("median ratio of peak memory, ours / mutool", ratios[len(ratios) // 2]))
    print("%-44s %6d" % ("pages over %.1fx mutool's peak memory" % MEMORY_RATIO, len(over)))
    for record in sorted(over, key=lambda r: -r["ours_kb"] / r["mutool_kb"]):
        print("  %s: ours %d MB, mutool %d MB" % (record["page"], record["ours_kb"] // 1024,
                                                 record["mutool_kb"] // 1024))
    return not over


# --- time --------------------------------------------------------------------------------------

def image_share(facts, width, height):
    """The share of a page of width x height points (72 dpi pixels) that the traced images cover."""
    from PIL import Image, ImageDraw
    if not facts or width < 1 or height < 1:
        return 0.0
    scale = min(1.0, 400.0 / max(width, height))  # a coarse picture of the page is enough
    cover = Image.new("1", (max(1, round(width * scale)), max(1, round(height * scale))), 0)
    draw = ImageDraw.Draw(cover)
    for quad in facts["image_quads"]:
        draw.polygon([(x * scale, y * scale) for x, y in quad], fill=1)
    pixels = cover.getdata()
    return sum(1 for p in pixels if p) / len(pixels)


def page_size(path, page):
    """The page's size in points, from pdfinfo; (0, 0) when unknown."""
    result = subprocess.run(["pdfinfo", "-f", str(page), "-l", str(page), path], capture_output=True,
                            timeout=rp.INFO_TIMEOUT)
    match = re.search(rb"Page\s+%d size:\s+([0-9.]+) x ([0-9.]+)" % page, result.stdout)
    return (float(match.group(1)), float(match.group(2))) if match else (0.0, 0.0)


def processor_seconds(command):
    usage = usage_with_wait4(command)
    return usage.ru_utime + usage.ru_stime if usage else None


def measure_time(entry, renderer, scratch, cache):
    """Ours and mutool's processor time for one page at TIME_DPI, each its median of TIME_RUNS
    runs, the sides taking turns; and the share of the page that images cover."""
    base = os.path.join(scratch, "%s-p%d" % (rp.file_key(entry["file"])[:16], entry["page"]))
    ours = [renderer, entry["file"], str(entry["page"]), str(TIME_DPI), base + "-ours.bmp"]
    mutool = ["mutool", "draw", "-q", "-i", "-r", str(TIME_DPI), "-o", base + "-mutool.ppm", entry["file"],
              str(entry["page"])]
    times = {"ours": [], "mutool": []}
    for run in range(TIME_RUNS):
        sides = [("ours", ours), ("mutool", mutool)]
        for side, command in (sides if run % 2 == 0 else sides[::-1]):
            times[side].append(processor_seconds(command))
    for suffix in ("-ours.bmp", "-mutool.ppm"):
        if os.path.exists(base + suffix):
            os.remove(base + suffix)
    median = {side: (sorted(t)[len(t) // 2] if all(v is not None for v in t) else None) for side, t in times.items()}
    width, height = page_size(entry["file"], entry["page"])
    share = image_share(rp.trace_page(entry["file"], entry["page"], cache), width, height)
    return {"page": "%s#%d" % (entry["file"], entry["page"]), "ours_s": median["ours"], "mutool_s": median["mutool"],
            "image_share": round(share, 3)}


def print_time(records):
    measured = [r for r in records if r["ours_s"] and r["mutool_s"]]

    def summary(label, group):
        ratios = sorted(r["ours_s"] / r["mutool_s"] for r in group)
        if not ratios:
            print("%-44s %6s" % (label, "none"))
            return
        quartile = lambda q: ratios[min(len(ratios) - 1, int(q * (len(ratios) - 1) + 0.5))]
        print("%-44s %6.2f [%.2f-%.2f] of %d pages" % (label, quartile(0.5), quartile(0.25), quartile(0.75),
                                                       len(ratios)))

    heavy = [r for r in measured if r["image_share"] > IMAGE_HEAVY_SHARE]
    print("\nprocessor time, ours / mutool, median [quartiles], %d dpi" % TIME_DPI)
    summary("  all pages", measured)
    summary("  pages mostly images", heavy)
    summary("  other pages", [r for r in measured if r["image_share"] <= IMAGE_HEAVY_SHARE])
    over = [r for r in heavy if r["ours_s"] > TIME_RATIO * r["mutool_s"]]
    print("%-44s %6d" % ("image-heavy pages over %.1fx mutool's time" % TIME_RATIO, len(over)))
    for record in sorted(over, key=lambda r: -r["ours_s"] / r["mutool_s"]):
        print("  %s: ours %.3f s, mutool %.3f s (images %.0f %%)" % (record["page"], record["ours_s"],
                                                                   record["mutool_s"], 100 * record["image_share"]))
    return not over


# --- the run --------------------------------------------------------------------------------------

def print_makers(results, entries):
    maker_of_page = {"%s#%d" % (e["file"], e["page"]): e["maker"] for e in entries}
    table = collections.defaultdict(collections.Counter)
    for record in results:
        table[maker_of_page.get("%s#%d" % (record["file"], record["number"]), "?")][record["category"]] += 1
    print("\n%-24s %7s %7s %7s %11s" % ("maker", "passed", "failed", "apart", "not agreed"))
    for maker, counts in sorted(table.items(), key=lambda item: -sum(item[1].values())):
        print("%-24s %7d %7d %7d %11d" % (maker[:24], counts["passed"], counts["failed"], counts["apart"],
                                          counts["not agreed"]))


def within_pdftoppm(record):
    return record.get("vs_pdftoppm", {}).get("ok", False)


def print_pdftoppm_target(results):
    """The target's figure: the gated renders (peers agree, no shading or pattern) within tolerance
    of pdftoppm; prints it with the renders that miss it. Gives (gated, share)."""
    gated = [r for r in results if r["category"] in ("passed", "failed")]
    missing = [r for r in gated if not within_pdftoppm(r)]
    share = (len(gated) - len(missing)) / len(gated) if gated else 0.0
    if missing:
        print("\nGated renders out of tolerance of pdftoppm:")
        for record in missing:
            print("  %s @%d: %s" % (record["page"], record["dpi"], oracle.statistics_text(record)))
    print("\n%-44s %3d of %d, %5.1f %%  (target %.0f %%)" % ("gated renders within tolerance of pdftoppm",
                                                            len(gated) - len(missing), len(gated), 100 * share,
                                                            100 * TARGET_SHARE))
    print("%-44s %3d of %d" % ("  within tolerance of mutool only", sum(r["passed"] for r in missing),
                               len(gated)))
    return len(gated), share


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", default=os.path.join(rp.repository_root(), "build", "realworld-corpus"))
    parser.add_argument("--renderer", default=rp.default_renderer(), help="parch_render_page")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--memory", action="store_true", help="also compare peak memory with mutool's")
    parser.add_argument("--time", action="store_true", help="also compare processor time with mutool's")
    args = parser.parse_args()
    if not args.renderer or not os.access(args.renderer, os.X_OK):
        print("no renderer: build parch_render_page or name it with --renderer", file=sys.stderr)
        return 2
    if args.jobs < 1:
        print("--jobs needs at least 1", file=sys.stderr)
        return 2
    folder = os.path.abspath(args.folder)
    out = os.path.join(folder, "oracle")
    cache = os.path.join(out, "cache")
    for sub in (cache, os.path.join(out, "ours"), os.path.join(out, "failures")):
        os.makedirs(sub, exist_ok=True)
    for old in os.listdir(os.path.join(out, "failures")):
        os.remove(os.path.join(out, "failures", old))
    renderer = os.path.abspath(args.renderer)

    entries = choose_pages(folder)
    makers = collections.Counter(e["maker"] for e in entries)
    print("%d pages of %d files from %d makers" % (len(entries), len({e["file"] for e in entries}), len(makers)))
    # Files of one package may share a name: the origin tells them apart in render names.
    numbers = {path: i for i, path in enumerate(dict.fromkeys(e["file"] for e in entries))}
    pages = [oracle.Page(e["file"], e["page"], "%s-%d" % (e["package"], numbers[e["file"]])) for e in entries]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = [r for page_results in pool.map(lambda p: oracle.check_page(p, renderer, out, cache), pages)
                   for r in page_results]
    oracle.print_summary(results, [])
    print_makers(results, entries)
    gated, share = print_pdftoppm_target(results)
    holds = gated > 0 and share >= TARGET_SHARE

    memory, memory_holds = [], True
    if args.memory:
        scratch = os.path.join(out, "memory")
        os.makedirs(scratch, exist_ok=True)
        memory = [measure_memory(e, renderer, scratch) for e in entries]
        memory_holds = print_memory(memory)

    timing, time_holds = [], True
    if args.time:
        scratch = os.path.join(out, "time")
        os.makedirs(scratch, exist_ok=True)
        timing = [measure_time(e, renderer, scratch, cache) for e in entries]
        time_holds = print_time(timing)

    report = {"renderer": renderer, "pages": entries, "makers": dict(makers),
              "target": {"needs": TARGET_SHARE, "against": "pdftoppm", "gated": gated, "share": round(share, 4),
                         "holds": holds},
              "renders": results, "memory": memory, "time": timing}
    with open(os.path.join(folder, "report.json"), "w") as f:
        json.dump(report, f, indent=1)
    print("\nreport: %s" % os.path.join(folder, "report.json"))
    return 0 if holds and memory_holds and time_holds else 1


if __name__ == "__main__":
    sys.exit(main())
