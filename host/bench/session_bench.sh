#!/usr/bin/env bash
# Usage: host/bench/session_bench.sh path/to/build SCRIPT.mjs
# Runs one of the benchmark scripts on a private display and session bus, with the build's
# tovira-desktop and bench/ tools.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(realpath "${1:?path to the build folder}")"
script="$(realpath "${2:?benchmark script}")"
export TOVIRA_HOST_BIN="$build/tovira-desktop" TOVIRA_BENCH_DIR="$build/bench"
export TOVIRA_DIST_DIR="${TOVIRA_DIST_DIR:-$root/dist}"
[[ -d "$root/e2e/node_modules/selenium-webdriver" ]] || npm --prefix "$root/e2e" ci --no-audit --no-fund
# A session bus of its own, as on a desktop: without one GLib autolaunches a bus per program that
# outlives the run, and its start-up would be counted.
export TOVIRA_E2E_SESSION_BUS=1
# The services the bus starts write to its output: only the benchmark's own reaches the caller.
exec 3>&1 4>&2
exec dbus-run-session -- bash -c 'exec "$0" node "$1" >&3 2>&4 3>&- 4>&-' \
  "$root/e2e/host/with-display.sh" "$script" >/dev/null 2>&1
