#!/usr/bin/env bash
# Installs everything the build, the program and the tests need (Debian 12, as root).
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
  xvfb xauth fonts-dejavu-core >/dev/null
