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

# One file at a time. WebKit's web process sometimes dies on its own under the virtual display's
# software rendering (a worker thread's trap inside libwebkit2gtk, or the software GL driver), which
# WebDriver reports as "page crash or hang". A file whose every failure is such a crash runs once more;
# any other failure stands.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for file in "${files[@]}"; do
  if node --test --test-concurrency=1 "$file" 2>&1 | tee "$log"; then continue; fi
  other=$( (grep -E "^ *error: " "$log" || true) | (grep -v -e "page crash or hang" -e "subtests\? failed" || true) | wc -l)
  if grep -q "page crash or hang" "$log" && [ "$other" -eq 0 ]; then
    echo "# $file: the web process crashed; running the file once more"
    node --test --test-concurrency=1 "$file" && continue
  fi
  failed+=("$file")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "# end-to-end failures in: ${failed[*]}"
  exit 1
fi
echo "# end-to-end: all ${#files[@]} files passed"
