#!/usr/bin/env bash
# Usage: host/bench/gtk_host_bench.sh path/to/tovira-desktop
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export TOVIRA_HOST_BIN="$(realpath "${1:?path to tovira-desktop}")"
[[ -d "$root/e2e/node_modules/selenium-webdriver" ]] || npm --prefix "$root/e2e" ci --no-audit --no-fund
exec "$root/e2e/host/with-display.sh" node "$here/gtk_host_bench.mjs"
