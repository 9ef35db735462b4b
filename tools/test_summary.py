#!/usr/bin/env python3
"""Lists what a build's last ctest run did not run, or ran only on a second try.

A log that ends with "100% tests passed" says nothing of the cases that skipped themselves, the
cases switched off, or the steps an on-screen case had to try again: this prints, last in the
log, a line for each with its reason.

    test_summary.py BUILD_DIR
"""
import json
import re
import subprocess
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
# What a case prints when a step of it needed a second try or another way (see the on-screen
# harness); the rest of the line says what happened.
RETRIED = re.compile(r"^retried: (.*)$", re.MULTILINE)


def test_blocks(log: str):
    """Yields (name, output) of each test the log records."""
    for block in re.split(r"^(?=\d+/\d+ Testing: )", log, flags=re.MULTILINE):
        heading = re.match(r"\d+/\d+ Testing: (.*)", block)
        if heading and "Output:\n" in block:
            yield heading.group(1), block.split("Output:\n", 1)[-1].split("<end of output>", 1)[0]


def case_sections(output: str):
    """Yields (case, output) of each case a test's output shows: a test runs one case or a group."""
    parts = re.split(r"^\[ RUN      \] (.*)$", output, flags=re.MULTILINE)
    yield from zip(parts[1::2], parts[2::2])


def skip_reason(output: str) -> str:
    """The message of a GTEST_SKIP: the lines after gtest's "Skipped" up to the next of its own."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            reason = []
            for rest in lines[i + 1:]:
                if not rest.strip() or rest.startswith("["):
                    break
                reason.append(rest.strip())
            return " ".join(reason) or "no reason given"
    return "no reason given"


def disabled_tests(build: Path):
    """Names of the tests ctest knows as disabled. Listing the tests makes ctest write a new
    LastTest.log; the run's own log is put back, since what the failed tests said is read from it
    after this summary."""
    log_path = build / "Testing" / "Temporary" / "LastTest.log"
    run_log = log_path.read_bytes() if log_path.exists() else None
    shown = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"], capture_output=True,
                           text=True, check=False)
    if run_log is not None:
        log_path.write_bytes(run_log)
    try:
        tests = json.loads(shown.stdout).get("tests", [])
    except json.JSONDecodeError:
        return []
    names = []
    for test in tests:
        properties = {p.get("name"): p.get("value") for p in test.get("properties", [])}
        if properties.get("DISABLED"):
            names.append(test["name"])
    return names


def disabled_reason(name: str) -> str:
    """The comment above the case's definition in the test sources: why it is switched off."""
    case = name.split(".")[-1].split("/")[0]
    pattern = re.compile(r"\bDISABLED_" + re.escape(case) + r"\b")
    for source in (SOURCE / "tests").rglob("*.cpp"):
        lines = source.read_text(errors="replace").splitlines()
        for i, line in enumerate(lines):
            if pattern.search(line) and ("TEST" in line):
                comment = []
                j = i - 1
                while j >= 0 and lines[j].lstrip().startswith("//"):
                    comment.insert(0, lines[j].strip().lstrip("/").strip())
                    j -= 1
                return " ".join(comment) or f"no comment above it in {source.relative_to(SOURCE)}"
    return "its definition was not found"


def main() -> int:
    build = Path(sys.argv[1])
    log_path = build / "Testing" / "Temporary" / "LastTest.log"
    skipped, retried = [], []
    if log_path.exists():
        for _, output in test_blocks(log_path.read_text(errors="replace")):
            for case, section in case_sections(output):
                if f"[  SKIPPED ] {case}" in section:
                    skipped.append((case, skip_reason(section)))
                retried.extend((case, what) for what in RETRIED.findall(section))
    disabled = [(name, disabled_reason(name)) for name in disabled_tests(build)]
    print(f"== {build.name}: {len(skipped)} skipped, {len(disabled)} disabled, {len(retried)} steps tried again")
    for title, rows in (("skipped", skipped), ("disabled", disabled), ("tried again", retried)):
        for name, why in rows:
            print(f"   {title}: {name}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
