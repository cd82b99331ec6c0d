#!/usr/bin/env bash
# Builds the program, lays out a run directory (run/) with its run-time files,
# starts a simulated unit on a pseudo-terminal where no device is attached, and
# starts the program there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
mkdir -p run
cp -r messages logo run/
cd run
# TODO: start mzo-sim and pass its device path through MZO_EXTRA_PORTS.
exec "../$BUILD_DIR/src/mzo"
