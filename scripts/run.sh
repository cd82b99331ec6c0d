#!/usr/bin/env bash
# Builds the program, lays out a run directory (run/) with its run-time files,
# starts a simulated unit on a pseudo-terminal when no device is attached, and
# starts the program there. The program's own log goes to logs/ beside the
# executable (build/src/logs/mzo.log).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
scripts/build.sh mzo mzo-sim

mkdir -p run
# Fresh copies of the data files; sqlite.db and its remembered settings stay.
rm -rf run/messages run/logo
cp -r messages logo run/

# Whatever ends this script (the program's end, Ctrl+C, a closed terminal, a
# kill) ends the simulator and the program with it.
SIMULATOR_PID=""
PROGRAM_PID=""
cleanup() {
  for pid in "$PROGRAM_PID" "$SIMULATOR_PID"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
    fi
  done
  # The simulator removes its link to the port as it stops.
  if [ -n "$SIMULATOR_PID" ]; then
    wait "$SIMULATOR_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

serial_device_attached() {
  compgen -G "/dev/ttyUSB*" >/dev/null || compgen -G "/dev/ttyACM*" >/dev/null
}

# Starts simulated units 1 to 3 on a pseudo-terminal, with logs of several
# hundred events whose codes come from messages/, answering at the real line
# rate so that a reading takes as long as on a real line (unit 1 gains a new
# event every 20 s, for monitoring), and names it in MZO_EXTRA_PORTS so that
# the port dialog lists it.
start_simulator() {
  local simulator="$ROOT/$BUILD_DIR/tools/mzo-sim/mzo-sim"
  local link="$ROOT/run/ttyMZO-sim"
  local first_line
  first_line=$(mktemp)
  # A closed terminal reaches the simulator through this script, which stops
  # it with SIGTERM, so that it removes its link.
  (trap '' HUP; exec "$simulator" --unit 1:400 --unit 2:300 --unit 3:200 --pace --append-every 20 \
    --link "$link" >"$first_line") &
  SIMULATOR_PID=$!
  for _ in $(seq 50); do
    [ -s "$first_line" ] && break
    sleep 0.1
  done
  local port
  port=$(head -n 1 "$first_line")
  rm -f "$first_line"
  if [ -z "$port" ]; then
    echo "The simulated unit did not start; only the system's own ports are listed." >&2
    return
  fi
  export MZO_EXTRA_PORTS="$port"
  echo "Simulated МЗО units 1, 2 and 3 serve $port: choose it with «Выбрать порт»." >&2
}

if ! serial_device_attached; then
  start_simulator
fi

cd run
PROGRAM="$ROOT/$BUILD_DIR/src/mzo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the window runs on a virtual screen (xvfb-run) and stays invisible." >&2
  echo "Set DISPLAY to see it, or QT_QPA_PLATFORM=vnc to watch it with a VNC viewer on port 5900." >&2
  xvfb-run -a "$PROGRAM" &
else
  "$PROGRAM" &
fi
# Waiting in the background lets the traps above act while the program runs.
PROGRAM_PID=$!
wait "$PROGRAM_PID"
