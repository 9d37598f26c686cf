#!/usr/bin/env bash
# End-to-end tests of the real host: Xvfb + openbox, WebKitWebDriver, xdotool/wmctrl.
# Usage: e2e/host/run.sh [path/to/tovira-desktop]   (or TOVIRA_HOST_BIN=...)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="${1:-${TOVIRA_HOST_BIN:-$root/host/build/tovira-desktop}}"
if [[ ! -x "$bin" ]]; then
  echo "e2e/host: no host binary at $bin (build it first)" >&2
  exit 2
fi
export TOVIRA_HOST_BIN="$(realpath "$bin")"
for tool in Xvfb openbox xdotool wmctrl xprop xdpyinfo WebKitWebDriver node; do
  command -v "$tool" >/dev/null || { echo "e2e/host: missing $tool" >&2; exit 2; }
done
[[ -d "$root/e2e/node_modules/selenium-webdriver" ]] || npm --prefix "$root/e2e" ci --no-audit --no-fund
cd "$root/e2e"
# A test that waits for a host which never ends fails after five minutes instead of hanging the run.
exec "$here/with-display.sh" node --test --test-concurrency=1 --test-timeout=300000 host/
