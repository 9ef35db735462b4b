#!/usr/bin/env python3
"""Writes the CTest file of a GoogleTest program: its cases in groups, a process each.

Every test process pays for its start (loading and relocating the program, the sanitizers'
set-up, the fixtures its static objects make, the leak check at its end), which under the
sanitizers costs as much as many a case itself. So the enabled cases of each suite are run in
groups of at most SIZE, in the order the program lists them; a group is named after its suite
("Suite.*", or "Suite.*[2/3]" when the suite takes several). With a size of 1 every case is a test
of its own, named "Suite.Case" as GoogleTest names it. A case switched off (DISABLED_) is always a
test of its own, marked as disabled and named without that prefix.

    test_groups.py EXECUTABLE CTEST_FILE --size N --timeout SECONDS [--workdir DIR] [--env K=V]...

The timeout is a case's: a group's is that times its cases.
"""
import argparse
import os
import subprocess
import sys


def list_cases(executable):
    """(suite, case) pairs in the order the program lists them."""
    listed = subprocess.run([executable, "--gtest_list_tests"], capture_output=True, text=True, check=True,
                            timeout=120).stdout
    cases, suite = [], None
    for line in listed.splitlines():
        if not line.strip():
            continue
        name = line.split("#", 1)[0].strip()
        if not line.startswith(" "):
            suite = name.rstrip(".")
        elif suite is not None and name:
            cases.append((suite, name))
    return cases


def disabled(suite, case):
    return suite.split("/")[-1].startswith("DISABLED_") or case.startswith("DISABLED_")


def groups(cases, size):
    """(name, [full case names], switched off) of each test, in listing order."""
    by_suite = {}
    for suite, case in cases:
        by_suite.setdefault(suite, []).append(case)
    for suite, names in by_suite.items():
        for case in names:
            if disabled(suite, case):
                shown = f"{suite}.{case}".replace("DISABLED_", "")
                yield shown, [f"{suite}.{case}"], True
        enabled = [f"{suite}.{case}" for case in names if not disabled(suite, case)]
        if size == 1:
            yield from ((name, [name], False) for name in enabled)
            continue
        chunks = [enabled[i:i + size] for i in range(0, len(enabled), size)]
        for index, chunk in enumerate(chunks, 1):
            suffix = f"[{index}/{len(chunks)}]" if len(chunks) > 1 else ""
            yield f"{suite}.*{suffix}", chunk, False


def bracketed(text):
    """A CMake bracket argument holding the text as it stands."""
    level = 0
    while f"]{'=' * level}]" in text + "]":  # nor may the text's end close it early
        level += 1
    return f"[{'=' * level}[{text}]{'=' * level}]"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("executable")
    parser.add_argument("ctest_file")
    parser.add_argument("--size", type=int, required=True)
    parser.add_argument("--timeout", type=int, required=True)
    parser.add_argument("--workdir", default=os.getcwd())
    parser.add_argument("--env", action="append", default=[])
    args = parser.parse_args()

    lines = []
    for name, members, switched_off in groups(list_cases(args.executable), max(1, args.size)):
        command = [args.executable, "--gtest_filter=" + ":".join(members)]
        if switched_off:
            command.append("--gtest_also_run_disabled_tests")
        lines.append(f"add_test({bracketed(name)} {' '.join(bracketed(part) for part in command)})")
        properties = ["WORKING_DIRECTORY", bracketed(args.workdir), "TIMEOUT", str(args.timeout * len(members))]
        if args.env:
            properties += ["ENVIRONMENT", bracketed(";".join(args.env))]
        if switched_off:
            properties += ["DISABLED", "TRUE"]
        elif len(members) == 1:
            # A case that skips itself shows as skipped; in a group it would hide the others' results.
            properties += ["SKIP_REGULAR_EXPRESSION", bracketed(r"\[  SKIPPED \]")]
        lines.append(f"set_tests_properties({bracketed(name)} PROPERTIES {' '.join(properties)})")
    with open(args.ctest_file, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
