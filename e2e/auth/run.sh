#!/usr/bin/env bash
# Sign-in end to end: the host's sign-in commands, a headless Chromium as the system browser,
# the devstack provider and the Secret Service (gnome-keyring in a private D-Bus session).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${TOVIRA_AUTH_E2E_BUILD:-${TMPDIR:-/tmp}/tovira-auth-e2e-build}"

for tool in cmake node npm dbus-run-session gnome-keyring-daemon /usr/bin/chromium; do
  command -v "$tool" >/dev/null || { echo "e2e/auth: missing $tool" >&2; exit 2; }
done

# A build folder given by the caller (make test: the sanitizer build) keeps its own configuration;
# turning its GTK backend off here would drop it from that build.
if [[ -z "${TOVIRA_AUTH_E2E_BUILD:-}" || ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root/host" -B "$build" -G Ninja -DTOVIRA_BUILD_GTK=OFF -DTOVIRA_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --target tovira_auth_e2e_driver >/dev/null
[[ -d "$here/node_modules/playwright-core" ]] || npm --prefix "$here" install --no-audit --no-fund >/dev/null
# A stack that already runs (make run) is used as it is.
source "$root/e2e/lib/devstack.sh"

mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export TOVIRA_AUTH_DRIVER="$build/tests/tovira_auth_e2e_driver"
unset TOVIRA_DESKTOP_AUTH_ISSUER TOVIRA_DESKTOP_OIDC_RESOURCE
dbus-run-session -- sh -c \
  'printf %s e2e-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
   exec node "$0"' "$here/login.test.mjs"
