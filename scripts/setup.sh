#!/usr/bin/env bash
# Installs everything the build, the program and the tests need (Debian 12, as root),
# and clang-14 with its sanitizer and fuzzer run-times and llvm-symbolizer for
# the sanitizer and fuzz builds.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config \
  qtbase5-dev libqt5serialport5-dev \
  libmodbus-dev libspdlog-dev libfmt-dev libsqlite3-dev sqlite3 \
  libgtest-dev libbenchmark-dev \
  clang-14 libclang-rt-14-dev llvm-14 \
  xvfb xauth fonts-dejavu-core qttranslations5-l10n poppler-utils >/dev/null
