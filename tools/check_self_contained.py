#!/usr/bin/env python3
"""Compiles every source file and every header of the tree on its own, syntax only.

Unity builds compile a folder's files in batches, so a file that forgot an include still
builds as long as an earlier file of its batch made the include; the next change of batches
then breaks the build far from the cause. This check parses each .cpp alone, and each header
alone, with the flags and the precompiled header its target compiles it with (taken from the
build folder's compile_commands.json), and lists every file that does not compile. Files a
given build compiles alone (the first of each unity batch) are left out, and so are headers
that such a file or a checked one includes first. A header of a library folder is parsed with
its own folder's flags, as its own module compiles it, so that no test's precompiled header
stands in for an include it forgot.

With clang, the files that share their flags are parsed in groups by one front-end process (a
fresh translation unit each, as the front end gives every input file), since starting the
compiler costs about as much as parsing a small file; a group with an error is parsed again
file by file, so the report names each failing file with its own messages.

usage: check_self_contained.py BUILD_DIR... [-j JOBS] [--compiler CXX] [--group-size N] [FILE...]
A file compiled by several build folders is checked with the first one's flags.
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor, as_completed

SOURCE_DIR = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))


def flags_of(entry):
    """The entry's preprocessor and language flags, no output and no input, and the precompiled
    header it is compiled with: the build compiles a file with its target's precompiled header
    whether it batches files or not, so the check does too (the tests' GoogleTest headers).
    Returns the compiler, the flags and the precompiled header file (None for none)."""
    words = shlex.split(entry["command"])
    compiler, words = words[0], words[1:]
    kept = []
    precompiled = None
    index = 0
    while index < len(words):
        word = words[index]
        if word in ("-o", "-c", "-MF", "-MT", "-MQ", "-x"):
            index += 2
        elif word == "-Xclang" and words[index + 1:index + 2] == ["-include-pch"]:
            precompiled = os.path.join(entry["directory"], words[index + 3])
            kept.extend(words[index:index + 4])
            index += 4  # -Xclang -include-pch -Xclang <file>
        elif word in ("-MD", "-MMD") or word == entry["file"]:
            index += 1
        else:
            kept.append(word)
            index += 1
    return compiler, kept, precompiled


def build_precompiled_headers(entries):
    """Builds the precompiled headers the entries name that do not exist yet (only those: a
    few seconds each), so that the checks can use them."""
    missing = {}
    for entry in entries:
        _, _, precompiled = flags_of(entry)
        if precompiled and not os.path.exists(precompiled):
            missing.setdefault(entry["directory"], set()).add(os.path.relpath(precompiled, entry["directory"]))
    for directory, outputs in missing.items():
        subprocess.run(["cmake", "--build", directory, "--target", *sorted(outputs)], check=True,
                       stdout=subprocess.DEVNULL)


def in_tree(path):
    return path.startswith(SOURCE_DIR + os.sep) and not path.startswith(os.path.join(SOURCE_DIR, "build") + os.sep)


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)


def includes_of(path, search_dirs):
    """What <path> includes, in order: each file found, None for one found nowhere."""
    with open(path, errors="replace") as file:
        text = file.read()
    found = []
    for name in INCLUDE.findall(text):
        resolved = None
        for folder in (os.path.dirname(path), *search_dirs):
            candidate = os.path.realpath(os.path.join(folder, name))
            if os.path.isfile(candidate):
                resolved = candidate
                break
        found.append(resolved)
    return found


def included_headers(path, search_dirs):
    """The tree's headers that <path> includes directly."""
    return [found for found in includes_of(path, search_dirs) if found and in_tree(found)]


def sources_of(entry):
    """The tree's source files an entry compiles, and whether the build compiles the first of
    them alone: a unity batch stands for the files it includes, of which only the first sees
    nothing of the others."""
    path = os.path.realpath(entry["file"])
    if os.path.basename(os.path.dirname(path)) == "Unity" and path.endswith(".cxx"):
        with open(path) as file:
            names = re.findall(r'^#include "([^"]+)"', file.read(), re.MULTILINE)
        return [os.path.realpath(name) for name in names]
    return [path]


def jobs_of(entries, compiler_override):
    """One job per source file, and one per header, with the flags of the first source that
    includes it (directly or through other headers), so it sees the definitions it is built with.
    A header that is the first include of a source is checked with that source."""
    jobs = {}
    first_includes = set()
    compiled_alone = set()
    for entry in entries:
        compiler, flags, _ = flags_of(entry)
        compiler = compiler_override or compiler
        search_dirs = [flag[2:] for flag in flags if flag.startswith("-I")]
        sources = sources_of(entry)
        if sources:
            compiled_alone.add(sources[0])
        for source in sources:
            if not in_tree(source) or not source.endswith(".cpp") or source in jobs:
                continue
            jobs[source] = (compiler, flags, "c++")
            includes = includes_of(source, search_dirs)
            if includes and includes[0] and in_tree(includes[0]):
                first_includes.add(includes[0])
            pending = [found for found in includes if found and in_tree(found)]
            while pending:
                header = pending.pop()
                if header in jobs:
                    continue
                jobs[header] = (compiler, flags, "c++-header")
                pending.extend(included_headers(header, search_dirs))
    # A header is checked with the flags its folder's sources share when they have no
    # precompiled header (one module's folder), else with those of the first source that
    # includes it; a header nothing includes yet is checked with its folder's first source.
    folder_flags = {}
    for source, (compiler, flags, language) in jobs.items():
        if language == "c++":
            folder_flags.setdefault(os.path.dirname(source), set()).add((compiler, tuple(flags)))
    own_flags = {}
    for folder, shared in folder_flags.items():
        compiler, flags = next(iter(shared))
        if len(shared) == 1 and not precompiled_in(flags):
            own_flags[folder] = (compiler, list(flags))
    for source, (compiler, flags, language) in list(jobs.items()):
        if language != "c++":
            continue
        folder = os.path.dirname(source)
        for name in sorted(os.listdir(folder)):
            if name.endswith(".h"):
                jobs.setdefault(os.path.join(folder, name), (compiler, flags, "c++-header"))
    for path, (compiler, flags, language) in jobs.items():
        if language == "c++-header" and os.path.dirname(path) in own_flags:
            jobs[path] = (*own_flags[os.path.dirname(path)], language)
    # A source the build compiles alone (first of its unity batch, or not batched) needs no
    # second compilation, nor does the header it includes first.
    return {path: job for path, job in jobs.items() if path not in first_includes and path not in compiled_alone}


def precompiled_in(flags):
    """Whether <flags> bring a precompiled header (clang's -include-pch, GCC's forced include of
    CMake's precompiled header file)."""
    return any(flag == "-include-pch" or flag.endswith("cmake_pch.hxx") for flag in flags)


def is_clang(compiler):
    return "clang" in os.path.basename(compiler)


def command_of(compiler, flags, language, path):
    command = [compiler, *flags, "-fsyntax-only", "-x", language, path]
    if is_clang(compiler):
        # A header alone would warn that "#pragma once" is in the main file.
        command.insert(-3, "-Wno-pragma-once-outside-header")
    return command


def check(path, job):
    result = subprocess.run(command_of(*job, path), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return path, result.returncode, result.stdout


def front_end_command(job, path):
    """clang's front-end command for <job> without its input file, or None when the driver does
    not give exactly one: the driver shows it (-###) instead of running it. The front end keeps
    no memory of a file it is done with (no -disable-free), since it parses a group of them."""
    result = subprocess.run([*command_of(*job, path), "-###"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = [line for line in result.stderr.splitlines() if '"-cc1"' in line]
    if result.returncode != 0 or len(lines) != 1:
        return None
    words = shlex.split(lines[0])
    if words[-1] != path:
        return None
    return [word for word in words[:-1] if word != "-disable-free"]


def check_group(paths, job):
    """Checks <paths>, which share <job>: in one front-end process when the compiler is clang,
    file by file when that fails or is not possible. Returns (path, return code, output) each."""
    if len(paths) > 1 and is_clang(job[0]):
        command = front_end_command(job, paths[0])
        if command:
            result = subprocess.run([*command, *paths], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if result.returncode == 0:
                return [(path, 0, "") for path in paths]
    return [check(path, job) for path in paths]


def groups_of(jobs, group_size):
    """The jobs in groups of at most <group_size> files that share their compiler, flags and
    language, each group as (paths, job)."""
    shared = {}
    for path, job in sorted(jobs.items()):
        shared.setdefault((job[0], tuple(job[1]), job[2]), []).append(path)
    groups = []
    for (compiler, flags, language), paths in shared.items():
        for start in range(0, len(paths), group_size):
            groups.append((paths[start:start + group_size], (compiler, list(flags), language)))
    return groups


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="+", metavar="BUILD_DIR or FILE",
                        help="build folders (with compile_commands.json), then files to check only")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--compiler", help="compile with this compiler instead of the build's")
    parser.add_argument("--group-size", type=int, default=8,
                        help="parse at most this many files with one compiler process (clang)")
    args = parser.parse_intermixed_args()

    build_dirs = [path for path in args.paths if os.path.isdir(path)]
    files = [path for path in args.paths if not os.path.isdir(path)]
    entries = []
    for build_dir in build_dirs:
        with open(os.path.join(build_dir, "compile_commands.json")) as file:
            entries.extend(json.load(file))
    build_precompiled_headers(entries)
    jobs = jobs_of(entries, args.compiler)
    if files:
        wanted = {os.path.realpath(f) for f in files}
        jobs = {path: job for path, job in jobs.items() if path in wanted}

    failures = []
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        checks = [pool.submit(check_group, paths, job) for paths, job in groups_of(jobs, max(1, args.group_size))]
        for done in as_completed(checks):
            for path, returncode, output in done.result():
                if returncode != 0:
                    failures.append(path)
                    sys.stdout.write(output)
                    sys.stdout.flush()
    failures.sort()
    print(f"{len(jobs)} files compiled alone, {len(failures)} do not compile on their own")
    for path in failures:
        print("  " + os.path.relpath(path, SOURCE_DIR))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
