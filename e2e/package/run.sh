#!/usr/bin/env bash
# The packages and the update journey: checks of the .deb and the AppImage that `make releases`
# built, then the installed 0.15.0 of each kind updating itself to 0.16.0 against the local
# stack, driven through WebKitWebDriver under Xvfb with a signed-in session.
# Usage: e2e/package/run.sh [BUILD]   (needs make releases; run under the stack lock)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(realpath "${1:-$root/build/release}")"
export TOVIRA_STAMP="$build/tools/tovira-stamp" TOVIRA_RELEASES="$root/build/releases"
for version in 0.15.0 0.16.0; do
  [[ -d "$TOVIRA_RELEASES/$version" ]] || { echo "e2e/package: no $version release (make releases)" >&2; exit 2; }
done
for tool in lintian desktop-file-validate appstreamcli unsquashfs minisign dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "e2e/package: missing $tool" >&2; exit 2; }
done
[[ -d "$root/e2e/node_modules/selenium-webdriver" ]] || npm --prefix "$root/e2e" ci --no-audit --no-fund
cd "$root/e2e"
node --test --test-concurrency=1 package/checks.test.mjs

# The host is the installed program, so HOST_BIN only satisfies the harness.
export TOVIRA_HOST_BIN="$build/tovira-desktop"
source "$root/e2e/lib/devstack.sh"
mkdir -p "$work/keyring"
export TOVIRA_DESKTOP_AUTH_ISSUER="http://127.0.0.1:5010" TOVIRA_DESKTOP_OIDC_RESOURCE="http://localhost:5000"
export TOVIRA_E2E_SESSION_BUS=1
HOME="$work/keyring" XDG_DATA_HOME="$work/keyring/share" dbus-run-session -- sh -c \
  'printf %s e2e-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
   exec "$0" node --test --test-concurrency=1 package/journey.test.mjs' "$root/e2e/host/with-display.sh"
