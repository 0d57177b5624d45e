#!/usr/bin/env bash
# Runs the end-to-end tests in a virtual display with a private session bus.
# Usage: e2e/run.sh [build folder]   (TAVLENDO_E2E_BINARY overrides the executable under test)
set -euo pipefail
cd "$(dirname "$0")/.."
export TAVLENDO_BUILD_DIR=${1:-build}
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- \
  node --test --test-concurrency=1 e2e/
