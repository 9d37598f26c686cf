#!/usr/bin/env bash
# Runs a command on a private Xvfb display with openbox, then tears both down.
set -euo pipefail
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
# The server picks a free display number itself and reports it once it listens, so two runs
# starting at the same moment can never share a display (or each other's window manager).
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
pids+=($!)
read -r -t 30 number <"$fifo" || { echo "with-display: Xvfb did not start" >&2; rm -f "$fifo"; exit 2; }
rm -f "$fifo"
export DISPLAY=":$number"
# openbox now and then ends silently right after it starts on a busy machine: try again.
for attempt in 1 2 3; do
  openbox >/dev/null 2>&1 &
  wm=$!
  pids+=($wm)
  for _ in $(seq 150); do
    wmctrl -m >/dev/null 2>&1 && break 2
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  echo "with-display: openbox did not start on $DISPLAY (attempt $attempt)" >&2
done
wmctrl -m >/dev/null 2>&1 || { echo "with-display: no window manager on $DISPLAY" >&2; exit 2; }
# No session bus or Wayland: the host must stand on X11 alone here, unless the suite brings
# a session bus of its own (a private one with a keyring, e2e/desktop).
unset WAYLAND_DISPLAY
[[ -n "${TOVIRA_E2E_SESSION_BUS:-}" ]] || unset DBUS_SESSION_BUS_ADDRESS
"$@"
