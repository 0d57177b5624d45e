#!/usr/bin/env bash
# The web-process stress run (e2e/stress_webproc.mjs): many launches of the real window on the corpus's
# 352-page book, crashes counted by WebDriver's answer, the program's log and the kernel log. Each lane
# starts its own Xvfb and session bus. Not part of the tests; it takes about half an hour for 300
# launches in 4 lanes.
# Usage: e2e/stress_webproc.sh [build folder] [launches] [lanes]
set -euo pipefail
cd "$(dirname "$0")/.."
export TAVLENDO_BUILD_DIR=${1:-build}
export NO_AT_BRIDGE=1
exec node e2e/stress_webproc.mjs --launches "${2:-300}" --parallel "${3:-4}"
