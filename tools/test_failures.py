#!/usr/bin/env python3
"""Prints what the failed tests of a build's last ctest run said about their failures.

A parallel run prints a failed test's output wherever it ended, often far above the end of a long
log; this puts the assertions that failed (and the lines that explain them) last, where a reader
of the log's tail finds them.

    test_failures.py BUILD_DIR
"""
import re
import sys
from pathlib import Path

# Where a test's output says what failed: a gtest assertion (its message runs on until a blank
# line or the next line gtest writes itself), a sanitizer's headline and what it found, a crash.
FAILURE = re.compile(r": Failure$|: error: ")
HEADLINE = re.compile(r"==\d+==ERROR|^SUMMARY: |: runtime error: |^    #\d+ 0x|terminate called|Segmentation fault|^\[  FAILED  \]")
MAX_LINES_PER_CASE = 40
# GoogleTest's line for a case that failed, with its time: a test may run a group of cases.
FAILED_CASE = re.compile(r"^\[  FAILED  \] .+ \(\d+ ms\)$", re.MULTILINE)


def failed_blocks(log: str):
    """Yields (name, output lines) of each test that the log records as failed."""
    for block in re.split(r"^(?=\d+/\d+ Testing: )", log, flags=re.MULTILINE):
        heading = re.match(r"\d+/\d+ Testing: (.*)", block)
        if not heading or "<end of output>" not in block or re.search(r"^Test (Passed\.|Pass Reason:)", block, re.MULTILINE):
            continue
        output = block.split("Output:\n", 1)[-1].split("<end of output>", 1)[0]
        yield heading.group(1), output.splitlines()


def telling_lines(lines):
    telling, in_message = [], False
    for line in lines:
        if FAILURE.search(line):
            in_message = True
        elif in_message and (not line.strip() or line.startswith("[")):
            in_message = False
        if in_message or HEADLINE.search(line):
            telling.append(line)
    return telling


def once_each(lines):
    """The lines in their order, each once, with how often a repeated one came."""
    counts = {}
    for line in lines:
        counts[line] = counts.get(line, 0) + 1
    return [line if n == 1 else f"{line}   [{n} times]" for line, n in counts.items()]


def main() -> int:
    log_path = Path(sys.argv[1]) / "Testing" / "Temporary" / "LastTest.log"
    if not log_path.exists():
        print(f"no test log at {log_path}")
        return 0
    log = log_path.read_text(errors="replace")
    for name, lines in failed_blocks(log):
        print(f"--- {name}")
        telling = once_each(telling_lines(lines))
        most = MAX_LINES_PER_CASE * max(1, len(FAILED_CASE.findall("\n".join(lines))))
        shown = telling[:most] or lines[-MAX_LINES_PER_CASE:]
        for line in shown:
            print(f"    {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
