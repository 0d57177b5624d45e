#!/usr/bin/env bash
# IPC throughput and the hand-off between windows, in the real windows (see bench.mjs, bench_handoff.mjs). Usage: e2e/bench.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
export TAVLENDO_BUILD_DIR=${1:-build}
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- sh -c "node e2e/bench.mjs && node e2e/bench_handoff.mjs"
