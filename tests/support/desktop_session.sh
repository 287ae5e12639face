#!/usr/bin/env bash
# One way to start a private Xvfb display and the program on it, shared by the desktop checks,
# the desktop benchmark and the keystroke benchmark.
#
# Sourced: defines the functions below; the caller sets SESSION_WORK (a folder of its own) first.
# Run: desktop_session.sh run COMMAND... starts the display and one window that serves WebKit's
# remote inspector, waits until the page has taken over its markup, runs COMMAND with DISPLAY,
# INSPECT_PORT and APP_PID set, and stops both afterwards; it exits with COMMAND's status.
#
# The program runs with a home of its own, so that whatever it leaves behind can be seen, and on
# a display without autorepeat: a loaded machine can hold a synthetic key down long enough to
# repeat it.

SESSION_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SESSION_BIN=${QARVO_DESKTOP_BIN:-$SESSION_ROOT/build/native/src/qarvo-converter}
SESSION_XVFB_PID=""
SESSION_APP_PIDS=()

# Starts Xvfb and exports DISPLAY, HOME and XDG_RUNTIME_DIR under $SESSION_WORK; fails with what
# Xvfb said when it does not come up.
session_display() {
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -ardelay 30000 -arinterval 30000 \
    3>"$SESSION_WORK/display" 2>"$SESSION_WORK/xvfb.log" &
  SESSION_XVFB_PID=$!
  for _ in $(seq 50); do [ -s "$SESSION_WORK/display" ] && break; sleep 0.1; done
  if [ ! -s "$SESSION_WORK/display" ]; then
    tail -3 "$SESSION_WORK/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$SESSION_WORK/display")"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  export HOME=$SESSION_WORK/home XDG_RUNTIME_DIR=$SESSION_WORK/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

session_free_port() {
  node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => {
    console.log(s.address().port); s.close(); });'
}

# $1: log name under $SESSION_WORK, then the program's arguments; sets APP_PID. Variables set on
# the call (WEBKIT_INSPECTOR_HTTP_SERVER=…) reach the program, and so do the NAME=value words of
# SESSION_ENV, for those the shell itself should not take (LC_ALL of a locale it does not know).
session_app() {
  local name=$1
  shift
  env ${SESSION_ENV[@]+"${SESSION_ENV[@]}"} "$SESSION_BIN" "$@" \
    >"$SESSION_WORK/$name.out" 2>"$SESSION_WORK/$name.err" &
  APP_PID=$!
  SESSION_APP_PIDS+=("$APP_PID")
}

session_windows() { xdotool search --onlyvisible --name '^Qarvo Converter$' 2>/dev/null; }

session_wait_windows() { # $1: how many, $2: tenths of a second (default 200)
  for _ in $(seq "${2:-200}"); do
    [ "$(session_windows | wc -l)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# $1: the inspector's port, $2: tenths of a second (default 1200). WebKit's inspector server
# takes the program down when a client connects before the page has a window, so call this once
# the window shows.
session_wait_page() {
  local ready='const r = document.getElementById("root");
    return Boolean(r && Object.keys(r).some((k) => k.startsWith("__reactContainer")));'
  for _ in $(seq $((${2:-1200} / 5))); do
    [ "$(INSPECT_TIMEOUT_MS=5000 node --experimental-websocket \
      "$SESSION_ROOT/tests/desktop/inspect.mjs" "$1" "$ready" 2>/dev/null)" = '{"value":true}' ] &&
      return 0
    sleep 0.5
  done
  return 1
}

session_stop() {
  local p
  for p in "${SESSION_APP_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${SESSION_APP_PIDS[@]}"; do wait "$p" 2>/dev/null; done
  SESSION_APP_PIDS=()
  [ -n "$SESSION_XVFB_PID" ] && kill "$SESSION_XVFB_PID" 2>/dev/null
  SESSION_XVFB_PID=""
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = run ]; then
  shift
  set -uo pipefail
  SESSION_WORK=$(mktemp -d /tmp/qarvo-session.XXXXXX)
  trap 'session_stop; rm -rf "$SESSION_WORK"' EXIT
  [ -x "$SESSION_BIN" ] || { echo "desktop session: $SESSION_BIN is missing" >&2; exit 2; }
  session_display || { echo "desktop session: Xvfb did not start" >&2; exit 2; }
  INSPECT_PORT=$(session_free_port)
  export INSPECT_PORT
  WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:$INSPECT_PORT session_app app
  export APP_PID
  if ! session_wait_windows 1 1200 || ! session_wait_page "$INSPECT_PORT"; then
    echo "desktop session: the window did not start: $(tail -3 "$SESSION_WORK/app.err")" >&2
    exit 2
  fi
  "$@"
  exit $?
fi
