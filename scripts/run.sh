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

SIMULATOR_PID=""
cleanup() {
  if [ -n "$SIMULATOR_PID" ]; then
    kill "$SIMULATOR_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT

serial_device_attached() {
  compgen -G "/dev/ttyUSB*" >/dev/null || compgen -G "/dev/ttyACM*" >/dev/null
}

# ---------------------------------------------------------------------------
# start_simulator: start "$ROOT/$BUILD_DIR/tools/mzo-sim/mzo-sim" in the
# background on a pseudo-terminal, set SIMULATOR_PID, and export
# MZO_EXTRA_PORTS with the device path it serves, so that the program lists it.
# PLACEHOLDER: not written yet; for now it does nothing and the program sees
# only the system's own ports.
# ---------------------------------------------------------------------------
start_simulator() {
  :
}

if ! serial_device_attached; then
  start_simulator
fi

cd run
PROGRAM="$ROOT/$BUILD_DIR/src/mzo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the window runs on a virtual screen (xvfb-run) and stays invisible." >&2
  echo "Set DISPLAY to see it, or QT_QPA_PLATFORM=vnc to watch it with a VNC viewer on port 5900." >&2
  xvfb-run -a "$PROGRAM"
else
  "$PROGRAM"
fi
