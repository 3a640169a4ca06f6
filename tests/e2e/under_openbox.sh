#!/usr/bin/env bash
# Runs a test program in a real X session: an X server of its own on a free display, openbox as
# its window manager, the program on Qt's xcb platform. Both end with the program. What the
# offscreen platform cannot show (which window the window manager activates when a dialog
# closes, and where the focus is then) shows here.
set -euo pipefail
session="$(mktemp -d)"
xserver=""
manager=""
finish() {
  if [ -n "$manager" ]; then kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; fi
  if [ -n "$xserver" ]; then kill "$xserver" 2>/dev/null || true; wait "$xserver" 2>/dev/null || true; fi
  rm -rf "$session"
}
trap finish EXIT

# The server picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$session/display" 2>"$session/xvfb.log" &
xserver=$!
for _ in $(seq 100); do
  [ -s "$session/display" ] && break
  kill -0 "$xserver" 2>/dev/null || { cat "$session/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$session/display" ] || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$session/display")"

# The window manager says when it manages the screen.
openbox --sm-disable --startup "touch $session/managing" 2>"$session/openbox.log" &
manager=$!
for _ in $(seq 100); do
  [ -e "$session/managing" ] && break
  kill -0 "$manager" 2>/dev/null || { cat "$session/openbox.log" >&2; exit 1; }
  sleep 0.1
done
[ -e "$session/managing" ] || { echo "openbox did not start" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
