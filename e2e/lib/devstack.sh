# Sourced by the end-to-end suites that need the local stack. Sets $work to a fresh folder
# and, unless a stack already runs (make run), starts one there; both go when the suite exits.
# Needs $root (the repository) set by the caller.
[[ -d "$root/devstack/node_modules" ]] || npm --prefix "$root/devstack" ci --no-audit --no-fund >/dev/null
work="$(mktemp -d)"
devstack_pid=""
cleanup() {
  [[ -n "$devstack_pid" ]] && kill "$devstack_pid" 2>/dev/null && wait "$devstack_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! curl -fs -m 2 "http://127.0.0.1:5010/.well-known/openid-configuration" >/dev/null; then
  DEVSTACK_DB="${DEVSTACK_DB:-$work/devstack.sqlite}" node "$root/devstack/src/main.js" >"$work/devstack.log" 2>&1 &
  devstack_pid=$!
  node "$root/devstack/scripts/wait-ready.js" 60 || { cat "$work/devstack.log" >&2; exit 1; }
fi
