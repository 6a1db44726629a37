#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset) and runs each for SECONDS seconds, one after
# another, starting from its seed corpus in fuzz/corpus/<target>/. Prints the executions
# each reached. Inputs the fuzzer adds go to build/fuzz/corpus/<target>/ (the seeds in
# the repository are never changed); an input that shows a fault is kept in
# build/fuzz/findings/<target>/ and the script ends with status 1 after the last target.
#
#   fuzz/run.sh SECONDS [TARGET...]     e.g. fuzz/run.sh 15, fuzz/run.sh 600 line_test
#
# QUILLEX_FUZZ_SEED=N makes the run repeatable (libFuzzer's -seed): the test command's
# smoke uses it, so that it checks the seeds and what a fixed search finds from them and
# never fails on a new finding that happened to come up in that run. Long runs leave it
# unset and search afresh each time.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

# ASan keeps freed memory from reuse up to 256 MiB by default. One input allocates far
# less than 16 MiB, so a use after free is still caught; recycling memory already mapped
# instead of faulting in fresh pages makes the targets that take files or allocate most
# 1.3 to 1.7 times as fast, and every target a quarter the size. Options already set
# come after, so they win.
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets -j"$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

failed=0
printf '%-20s %12s %8s  %s\n' target executions seconds result
for target in "${targets[@]}"; do
  program=build/fuzz/fuzz/fuzz_$target
  if [ ! -x "$program" ]; then
    echo "no fuzz target $target" >&2
    failed=1
    continue
  fi
  work=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  log=build/fuzz/logs/$target.log
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  start=$(date +%s)
  # -timeout: a reader that hangs on one input is a finding, not a stuck run.
  seed=()
  [ -n "${QUILLEX_FUZZ_SEED:-}" ] && seed=(-seed="$QUILLEX_FUZZ_SEED")
  if "$program" "${seed[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    result=ok
  else
    result="FAULT (see $log)"
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%-20s %12s %8s  %s\n' "$target" "${runs:-?}" "$(($(date +%s) - start))" "$result"
done
exit $failed
