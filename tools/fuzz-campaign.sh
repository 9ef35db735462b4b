#!/usr/bin/env bash
# A fuzzing campaign, apart from the test command: runs every fuzz target of a build (or those
# named) for the given minutes each, from fuzz/corpus/<name>, with fresh random seeds, as many
# targets at a time as there are cores (PARCH_FUZZ_JOBS sets fewer). A target that finds
# something is started again with a new seed until its minutes are up, so one finding does not
# end its run. Afterwards each target's corpus is minimised together with what the run added
# (libFuzzer -merge=1) and written back to fuzz/corpus/<name>: entries with chosen names (the
# reproducers that tests read by name) always stay; entries named by their hash are replaced by
# the minimal set. Findings (crash-, leak-, timeout-, oom- files and their logs) are kept under
# the findings folder, and a table of target, minutes, executions and findings ends the run.
#
# The full campaign, 30 minutes per target, is meant for a quiet machine: it keeps every core
# busy for hours. On a shared machine run a few targets for a few minutes with PARCH_FUZZ_JOBS=3.
#
# Usage: tools/fuzz-campaign.sh <build-dir> <minutes-per-target> [target...]
#   target: fuzz_png or png. PARCH_FUZZ_FINDINGS sets the findings folder
#   (default fuzz-findings/<date-time> under the build folder).
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
minutes=${2:?minutes per target}
shift 2
[[ $minutes =~ ^[0-9]+$ ]] && ((minutes > 0)) || { echo "minutes must be a whole number above 0" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PARCH_FUZZ_JOBS:-$(nproc)}
findings=${PARCH_FUZZ_FINDINGS:-$build/fuzz-findings/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$findings"
findings=$(cd "$findings" && pwd)
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan-suppressions.txt}

targets=()
if (($#)); then
  for name in "$@"; do
    name=${name#fuzz_}
    [ -x "$build/bin/fuzz_$name" ] || { echo "no fuzz target fuzz_$name in $build" >&2; exit 2; }
    targets+=("$build/bin/fuzz_$name")
  done
else
  shopt -s nullglob
  targets=("$build"/bin/fuzz_*)
fi
((${#targets[@]})) || { echo "no fuzz targets in $build" >&2; exit 1; }

# Hash-named entries are the fuzzer's own; any other name was given by hand.
is_hash_named() { [[ $(basename "$1") =~ ^[0-9a-f]{40}$ ]]; }

# Runs one target until its minutes are up; writes "<name> <minutes> <executions> <findings>"
# to its summary file.
campaign_one() {
  local target=$1 name work corpus deadline now left executions=0 found=0 run=0 log ran
  name=$(basename "$target"); name=${name#fuzz_}
  work=$findings/.work/$name
  corpus=$root/fuzz/corpus/$name
  mkdir -p "$work/new" "$findings/$name" "$corpus"
  deadline=$(($(date +%s) + minutes * 60))
  while now=$(date +%s); ((now < deadline)); do
    left=$((deadline - now))
    run=$((run + 1))
    log=$work/run-$run.log
    # A seed of its own for every run: no two runs walk the same way.
    if "$target" -seed="$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')" -max_total_time="$left" \
         -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/$name/" \
         "$work/new" "$corpus" >"$log" 2>&1; then
      :
    else
      found=$((found + 1))
      cp "$log" "$findings/$name/finding-$found.log"
    fi
    ran=$(grep -oE '^stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' ||
          grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
    executions=$((executions + ${ran:-0}))
  done
  minimise "$target" "$work" "$corpus"
  echo "$name $minutes $executions $found" >"$work/summary"
}

# Merges the old corpus and the run's new entries into a minimal set; hand-named entries stay.
minimise() {
  local target=$1 work=$2 corpus=$3 merged=$2/merged hashed=$2/hashed entry
  rm -rf "$merged" "$hashed"
  mkdir -p "$merged" "$hashed"
  for entry in "$corpus"/*; do
    [ -f "$entry" ] || continue
    if is_hash_named "$entry"; then cp "$entry" "$hashed/"; else cp "$entry" "$merged/"; fi
  done
  if ! "$target" -merge=1 -rss_limit_mb=2048 -timeout=10 "$merged" "$hashed" "$work/new" >"$work/merge.log" 2>&1; then
    echo "merging the corpus of $(basename "$corpus") failed; it is left as it was:" >&2
    tail -n 20 "$work/merge.log" >&2
    return 0
  fi
  for entry in "$corpus"/*; do
    if [ -f "$entry" ] && is_hash_named "$entry"; then rm -f "$entry"; fi
  done
  for entry in "$merged"/*; do
    if [ -f "$entry" ] && is_hash_named "$entry"; then cp "$entry" "$corpus/"; fi
  done
}

export -f campaign_one minimise is_hash_named
export root minutes findings
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'campaign_one "$1"' _ {}

printf '%-24s %8s %12s %9s\n' target minutes executions findings
total=0
for target in "${targets[@]}"; do
  name=$(basename "$target"); name=${name#fuzz_}
  read -r name spent executions found <"$findings/.work/$name/summary"
  printf '%-24s %8s %12s %9s\n' "$name" "$spent" "$executions" "$found"
  total=$((total + found))
done
rm -rf "$findings/.work"
echo "findings: $findings"
((total == 0))
