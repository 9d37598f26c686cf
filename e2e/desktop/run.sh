#!/usr/bin/env bash
# The real host signed in against the local stack, driven through WebKitWebDriver under Xvfb:
# the desktop features of its pages. A private D-Bus session with an unlocked keyring holds
# the refresh token the host restores its session from.
# Usage: e2e/desktop/run.sh [path/to/tovira-desktop]   (or TOVIRA_HOST_BIN=...)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="${1:-${TOVIRA_HOST_BIN:-$root/build/release/tovira-desktop}}"
issuer="http://127.0.0.1:5010"
if [[ ! -x "$bin" ]]; then
  echo "e2e/desktop: no host binary at $bin (build it first)" >&2
  exit 2
fi
export TOVIRA_HOST_BIN="$(realpath "$bin")"
for tool in dbus-run-session gnome-keyring-daemon secret-tool curl; do
  command -v "$tool" >/dev/null || { echo "e2e/desktop: missing $tool" >&2; exit 2; }
done
[[ -d "$root/e2e/node_modules/selenium-webdriver" ]] || npm --prefix "$root/e2e" ci --no-audit --no-fund
source "$root/e2e/lib/devstack.sh"

mkdir -p "$work/keyring"
export TOVIRA_DESKTOP_AUTH_ISSUER="$issuer" TOVIRA_DESKTOP_OIDC_RESOURCE="http://localhost:5000"
export TOVIRA_E2E_SESSION_BUS=1
cd "$root/e2e"
HOME="$work/keyring" XDG_DATA_HOME="$work/keyring/share" dbus-run-session -- sh -c \
  'printf %s e2e-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
   exec "$0" node --test --test-concurrency=1 desktop/' "$root/e2e/host/with-display.sh"
