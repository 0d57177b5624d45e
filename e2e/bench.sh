#!/usr/bin/env bash
# The drawing-line snapper beside flatbush under node (ui/bench/snapper.bench.ts), then benchmarks in the
# real windows: IPC throughput (bench.mjs), the hand-off between windows
# (bench_handoff.mjs), opening and saving a large document (bench_documents.mjs), the time to the first snap
# marker on the corpus's densest drawing (bench_measure.mjs), then English OCR in the page beside the
# tesseract command (bench_ocr.mjs).
# Usage: e2e/bench.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
export TAVLENDO_BUILD_DIR=${1:-build}
export NO_AT_BRIDGE=1
(cd ui && npx vitest bench --run --environment node bench/snapper.bench.ts)
xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- sh -c "node e2e/bench.mjs && node e2e/bench_handoff.mjs"
xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- node e2e/bench_documents.mjs
xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- node e2e/bench_measure.mjs
exec xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- node e2e/bench_ocr.mjs
