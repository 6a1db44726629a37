#!/usr/bin/env bash
# Builds the release preset and runs every benchmark, printing what each measures.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
build=build/release/bench

echo "== CPU use of the program while a tool sleeps for 10 s =="
QT_QPA_PLATFORM=offscreen "$build/bench_tool_wait" 10

echo "== Cost of one interface status look-up (adapter table) =="
"$build/adapter_lookup"
