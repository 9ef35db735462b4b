#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. First, every source file and header is
# parsed on its own (tools/check_self_contained.py, clang, syntax only), since the unity builds
# below would hide a missing include; it leaves out the files that the asan or the default build
# compiles alone (the first of each unity batch: the default build starts its batches four files
# later, so these are other files). Then three builds:
#  - asan: clang with the address and undefined-behaviour sanitizers; every unit test, then a
#    bounded run of every fuzz target (built in the same tree);
#  - tsan: only the tests of threads, cross-thread messages, the handle table and the image
#    read-ahead, under the thread sanitizer;
#  - default: the optimised build; every unit test, and the benchmarks compiled (not run).
# Builds use line-table debug info only; under CI (CI set) the compiler cache is not used, so
# the time measured is that of a cold build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
settings=(-DPARCH_DEBUG_INFO=lines)
[ -n "${CI:-}" ] && settings+=(-DPARCH_USE_CCACHE=OFF)
start=$SECONDS
stage() { echo "== $1 ($((SECONDS - start)) s)"; }
# Runs a build's tests, then lists the cases that skipped themselves, the cases switched off and
# the steps an on-screen case tried again, each with its reason; when some failed, what they said
# about it is printed last, where the tail of a long log shows it.
run_tests() {
    local preset=$1
    shift
    local status=0
    ctest --preset "$preset" -j "$jobs" "$@" || status=$?
    python3 tools/test_summary.py "build/$preset"
    if [ "$status" -ne 0 ]; then
        echo "== what the failed tests of $preset said"
        python3 tools/test_failures.py "build/$preset"
        return 1
    fi
}

# Every test writes under its build tree (ctest points TMPDIR there): what appears in the system's
# temporary folder during the run, but for the X servers' own sockets and locks, is a test's fault.
mkdir -p build
listing_of_tmp() { find /tmp -mindepth 1 -maxdepth 1 ! -name '.X*' ! -name '.ICE-unix' ! -name '.font-unix' \
    ! -name '.Test-unix' -printf '%f\n' | sort; }
listing_of_tmp > build/tmp-before-tests.txt
check_tmp_left_clean() {
    local left
    left=$(listing_of_tmp | comm -13 build/tmp-before-tests.txt -)
    if [ -n "$left" ]; then
        echo "== the tests left these in /tmp:"
        echo "$left"
        return 1
    fi
}

export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt"
# Undefined behaviour is reported with the calls that led to it.
export UBSAN_OPTIONS="print_stacktrace=1"
stage "every file compiles on its own"
cmake --preset asan "${settings[@]}" >/dev/null
cmake --preset default "${settings[@]}" -DPARCH_UNITY_OFFSET=4 >/dev/null
python3 tools/check_self_contained.py build/asan build/default -j "$jobs"

stage "asan: build"
cmake --build --preset asan -j "$jobs"
stage "asan: fuzz targets"
bash tools/run-fuzz.sh build/asan
stage "asan: tests"
run_tests asan

stage "tsan: build and thread tests"
# The tsan tree makes every case a test of its own (its preset sets PARCH_TEST_GROUP_SIZE to 1),
# so that -R picks single cases; the other trees run a suite's cases in groups, a process each.
cmake --preset tsan "${settings[@]}" >/dev/null
cmake --build --preset tsan -j "$jobs" --target test_framework test_platform_gdi test_platform_win test_app test_skin_controls test_cli
run_tests tsan -R '^(Threads|ThreadShutdown|ApplicationLoop|ApplicationShutdown|Messages)\.|^Placement\.Asynchronous|^(DocumentListTest|RunBehaviourTest|ProgramTest)\.|^(Answers/PasswordLoopTest|OptionSets/RunMatchesParchcliTest)\.|^ShellNotifier\.|^(ShellTree|ShellListView)\.AutoRefresh|^Handles\.|^ImageConversionTest\.'

stage "default: build, benchmarks compiled"
cmake --preset default "${settings[@]}" -DPARCH_UNITY_OFFSET=4 >/dev/null
cmake --build --preset default -j "$jobs"
stage "default: tests"
run_tests default
check_tmp_left_clean
stage "done"
