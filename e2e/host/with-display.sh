#!/usr/bin/env bash
# Runs a command on a private Xvfb display with openbox, then tears both down.
set -euo pipefail
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
for n in $(seq 90 130); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  break
done
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
# No session bus or Wayland: the host must stand on X11 alone here, unless the suite brings
# a session bus of its own (a private one with a keyring, e2e/desktop).
unset WAYLAND_DISPLAY
[[ -n "${TOVIRA_E2E_SESSION_BUS:-}" ]] || unset DBUS_SESSION_BUS_ADDRESS
"$@"
