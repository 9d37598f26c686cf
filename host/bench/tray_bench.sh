#!/usr/bin/env bash
# Usage: host/bench/tray_bench.sh path/to/tray_bench [runs]
# Tray icon creation at start on a private display (Xvfb + openbox) and session bus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="$(realpath "${1:?path to tray_bench}")"
runs="${2:-15}"
"$here/../../e2e/host/with-display.sh" dbus-run-session -- bash -c '
  "$1" sni "$2" 2>/dev/null
  "$1" xembed "$2" 2>/dev/null' bash "$bench" "$runs"
