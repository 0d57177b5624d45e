#!/usr/bin/env bash
# Runs the end-to-end tests in a virtual display with a private session bus.
# Usage: e2e/run.sh [build folder] [test files…]   (TAVLENDO_E2E_BINARY overrides the executable under test)
set -euo pipefail
cd "$(dirname "$0")/.."
export TAVLENDO_BUILD_DIR=${1:-build}
export NO_AT_BRIDGE=1
if [ "${TAVLENDO_E2E_INNER:-}" != 1 ]; then
  export TAVLENDO_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- bash "$0" "$@"
fi
shift || true
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(e2e/*.test.mjs)

# One file at a time; any failure, a crash of the web process included, fails the run.
failed=()
for file in "${files[@]}"; do
  node --test --test-concurrency=1 "$file" || failed+=("$file")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "# end-to-end failures in: ${failed[*]}"
  exit 1
fi
echo "# end-to-end: all ${#files[@]} files passed"
