#!/usr/bin/env bash
# Installs everything the build, the program and the tests need (Debian 12, as root),
# the spreadsheet program that only the tests use, and clang-14 with its
# sanitizer and fuzzer run-times and llvm-symbolizer for the sanitizer and
# fuzz builds.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config \
  qtbase5-dev libqt5serialport5-dev \
  libmodbus-dev libspdlog-dev libfmt-dev libsqlite3-dev sqlite3 \
  libxlsxwriter-dev libminizip-dev \
  libgtest-dev libbenchmark-dev \
  clang-14 libclang-rt-14-dev llvm-14 \
  xvfb xauth fonts-dejavu-core qttranslations5-l10n poppler-utils >/dev/null
# For the tests only: LibreOffice without its windows opens the program's
# workbooks and saves them as text and anew (test_workbook_round_trip, which
# skips itself where soffice is missing). The program never needs it.
$SUDO apt-get install -y -qq --no-install-recommends libreoffice-calc-nogui >/dev/null
