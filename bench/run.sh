#!/usr/bin/env bash
# Builds the release preset and runs every benchmark, printing what each measures.
#   bench/run.sh [--short]   --short: the soak's quick check instead of its full length
set -euo pipefail
soak_args=()
[[ "${1:-}" == --short ]] && soak_args+=(--short)
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
build=build/release/bench

echo "== The window while a tool runs: CPU (three rounds of 10 s alone, then 10 s with a tool printing a line a second), exit to return, 50 MB of output =="
QT_QPA_PLATFORM=offscreen "$build/bench_tool_wait" 10
echo "== The same with the previous wait (20 ms wait, then pump), for comparison =="
QT_QPA_PLATFORM=offscreen "$build/bench_tool_wait" --polling 10

echo "== Cost of one interface status look-up (adapter table) =="
"$build/adapter_lookup"

echo "== Soak: resident memory and open descriptors while the window keeps working =="
# As root the look-ups run on the system's adapter table in a network namespace of the
# benchmark's own; otherwise on a fake network port.
if [[ $(id -u) == 0 ]]; then soak_args+=(--system); fi
QT_QPA_PLATFORM=offscreen "$build/bench_soak" "${soak_args[@]}"

echo "== Parallel fleet: the simulated bench of sixteen targets with sixteen workers and with one, at the simulator's speed (about 4 minutes) =="
"$build/bench_fleet"

echo "== Line monitor: an hour of back-to-back tests sped up, the chart's repaint, a survey of sixteen stations =="
"$build/bench_monitor"
