#!/usr/bin/env bash
# Builds and runs every benchmark; each one measures our code against the tool a user would
# pick instead, in the same run, on the same input, the sides interleaved repetition by
# repetition. Every line ends with "ours is N x slower (or faster) than <peer>" and the median
# of the repetitions' ratios with the middle half's range. Large inputs are made once into
# build/bench/bench-cache/. Extra arguments go to every benchmark executable.
#
# At the end one table: program (the benchmark executable without its bench_ prefix, as two
# executables may hold benchmarks of one name), benchmark, ours (median ms), peer (its median
# ms), ratio (median of the repetitions' ratios, our time over the peer's, with the first and
# third quartiles) and target. Figures named SelfComparison or NotLikeForLike have no target:
# they compare our code with itself or with a tool doing different work, and say only what it
# costs. A benchmark without a peer is a measurement: its row says so and lists its counters.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
results=build/bench/results
rm -rf "$results"
mkdir -p "$results"
shopt -s nullglob
for b in build/bench/bin/bench_*; do
  name=$(basename "$b")
  echo "== $name"
  "$b" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" || echo "!! $name failed"
done

python3 - "$results" <<'EOF'
import json, pathlib, re, sys

# What Google Benchmark writes of every run; the rest are the benchmark's own counters.
standard = {"family_index", "per_family_instance_index", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time"}
rows = []
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    try:
        runs = json.loads(path.read_text()).get("benchmarks", [])
    except ValueError:
        continue
    program = path.stem.removeprefix("bench_")
    for run in runs:
        if run.get("error_occurred"):
            rows.append((program, run["name"], "error", "", run.get("error_message", ""), ""))
            continue
        name = re.sub(r"/(manual_time|iterations:\d+|min_time:[0-9.]+)", "", run["name"])
        label = run.get("label", "")
        stated = re.search(r"target (\S+) <= ([0-9.]+)", label)
        # Whole-run rounds name their sides: <side>_wall_ms and <side>_cpu_ms, ours the one
        # that is no peer.
        peers = {m.group(2) for k in run for m in [re.fullmatch(r"(wall|cpu)_vs_(\w+)", k)] if m}
        if not any(re.fullmatch(r"(?:(?:wall|cpu)_)?vs_\w+", key) for key in run):
            counters = ", ".join(f"{key} {value:g}" for key, value in run.items()
                                 if key not in standard and isinstance(value, (int, float)))
            rows.append((program, name, "", "no peer", "",
                         "none (a measurement, not a comparison: " + counters + ")"))
            continue
        for key, ratio in run.items():
            # vs_<peer> (pairs timed around each side), wall_vs_<peer> and cpu_vs_<peer> (rounds;
            # processor time only where it is the target's figure)
            match = re.fullmatch(r"(?:(wall|cpu)_)?vs_(\w+?)", key)
            if not match or key.endswith(("_lo", "_hi")) or not isinstance(ratio, (int, float)):
                continue
            figure, peer = match.group(1), match.group(2)
            if figure == "cpu" and not (stated and stated.group(1) == key):
                continue
            ours = run.get("ours_ms") or run.get("real_time")
            theirs = run.get(peer + "_ms")
            if figure:
                suffix = f"_{figure}_ms"
                ours = next((v for k, v in run.items() if k.endswith(suffix) and k[: -len(suffix)] not in peers), ours)
                theirs = run.get(peer + suffix)
            low, high = run.get(key + "_lo"), run.get(key + "_hi")
            spread = f" [{low:.2f}-{high:.2f}]" if low is not None and high is not None else ""
            if "SelfComparison" in name or peer.startswith("self_"):
                target = "none (self)"
            elif "NotLikeForLike" in name:
                target = "none (unlike)"
            elif stated and stated.group(1) == key:
                target = "<= " + stated.group(2)
            elif stated:
                target = "(see " + stated.group(1) + ")"
            else:
                target = "<= 1.00"
            rows.append((program, name, f"{ours:.3f}" if ours else "", f"{peer} {theirs:.3f}" if theirs else peer,
                         f"{ratio:.2f}{spread}", target))

header = ("program", "benchmark", "ours ms", "peer ms", "ratio [quartiles]", "target")
widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
print()
for row in [header] + rows:
    print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
EOF
