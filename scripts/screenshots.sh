#!/usr/bin/env bash
# Takes the user guide's pictures anew into docs/images/ (Linux): builds
# mzo-screenshots and runs it offscreen against simulated units (the report's
# page is rendered from its PDF by pdftoppm, of poppler-utils). Commit the
# changed pictures with the change of the program that changed them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/build.sh mzo-screenshots
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tools/screenshots/mzo-screenshots" docs/images >/dev/null
echo "pictures written to docs/images/"
