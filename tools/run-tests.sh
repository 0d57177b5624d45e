#!/usr/bin/env bash
# Runs every test of the build folder (default: build). Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# The front end's folders import only downward (layer list in ui/.dependency-cruiser.cjs)
(cd ui && npm run --silent lint:deps)
# Front-end unit tests (Vitest)
(cd ui && npx --no-install vitest run)
# End-to-end tests of the real window (virtual display, private session bus, WebKitWebDriver)
bash e2e/run.sh "$build"
