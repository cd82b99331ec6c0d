#!/usr/bin/env bash
# Tests the Windows build (scripts/windows/build.sh) under Wine, in a Wine
# prefix of its own in build-windows/wine, on an Xvfb screen with openbox when
# there is no display:
#   (a) every test program, offscreen; tests that need a Linux pseudo-terminal
#       are compiled out of the Windows build;
#   (b) the installer, run silently; the installed program lists COM5 (a
#       pseudo-terminal served by the Linux mzo-sim, mapped by a link in the
#       prefix's dosdevices), reads units 1-3 and exports them; the file must
#       equal, byte for byte, the Linux program's export of the same units;
#       the program loads exactly the DLLs the package carries;
#   (c) a WM_SYSCOMMAND with the id of the system-menu entry "О программе",
#       sent to the main window, opens the About dialog; the key F1 opens
#       the help window over the guide installed in docs\, every picture
#       loaded; the Start menu has the shortcut "Руководство пользователя";
#   (d) COM12 (two digits) is listed, opened and read;
#   (d2) the installed program writes the PDF report of units 1-3 ("Отчёт");
#       its text (pdftotext) holds the header, each unit's count and the
#       same event rows, in the same order, as the Linux program's report;
#   (e) the installed mzo-read.exe finds units 1-3 on COM5 by a scan and
#       reads them into a file equal to the Linux program's export, and into a
#       workbook that LibreOffice (headless, when installed) reads as the same
#       cells as the Linux mzo-read's workbook of the same units;
#   (f) at 150 %: with the fonts at 144 dpi (Wine's LogPixels, as Windows
#       sets it), the installed program reads units 1-3 and the stand-in
#       finds, from the widgets themselves, no cut text: no header, date-time
#       cell or other column of the table, nothing in the results dialog;
#   then the uninstaller, run silently, keeps sqlite.db and logs/.
# The user's part is played by the stand-in plugin (tests/e2e) inside the
# unchanged installed program, Windows' native save dialog included (it fills
# in the file name field and presses the dialog's button through the Win32
# API). Screenshots of the main window, the port list, the results, the save
# dialogs, the summary, About and the help window, and of the window and the
# results at 144 dpi, go to build-windows/wine-test/screenshots.
# A failure that is Wine's own (Wine cannot start a program) is retried once
# and reported as such; a program's failure is never retried.
# MZO_WIN_TEST_PARTS chooses the parts: "programs" (a), "installed" (b-d and
# the uninstaller); both by default.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/windows/env.sh
root=$PWD
user=${USER:-$(id -un)}
build=$root/$MZO_WIN_BUILD
linux_build=$root/${BUILD_DIR:-build}
out=$build/wine-test
export WINEPREFIX=$build/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
[ -f "$build/src/mzo.exe" ] && ls dist/*-win64-setup.exe >/dev/null 2>&1 ||
  { echo "test.sh: run scripts/windows/build.sh first" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/screenshots" "$out/pause"
failures=()
wine_retries=()
fail() { echo "FAIL: $*"; failures+=("$*"); }

# Wine keeps the Unix QT_* variables (a Linux desktop's Qt settings) from
# Windows programs; it hands them WINEQT_* under the name QT_*.

# Windows path of a Linux path (Wine's drive Z: is the root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# --- The Linux side: the reference export and the simulated units. ---------
if ! dpkg-query -W -f='${Status}' qtbase5-dev libqt5serialport5-dev libmodbus-dev 2>/dev/null |
    grep -q 'ok installed.*ok installed.*ok installed'; then
  bash scripts/setup.sh
fi
BUILD_DIR=$linux_build bash scripts/build.sh mzo mzo-read mzo-sim mzo_stand_in >/dev/null

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# mzo-sim with units 1-3 (400, 300, 200 events) on a pseudo-terminal whose
# link is $1; waits until it serves.
start_sim() {
  local link=$1 log=$2
  "$linux_build/tools/mzo-sim/mzo-sim" --unit 1:400 --unit 2:300 --unit 3:200 --link "$link" \
    >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$log" ] && [ -e "$link" ] && return; sleep 0.1; done
  echo "mzo-sim did not start: $(cat "$log")" >&2
  exit 1
}

# The run-time files a working directory needs.
lay_out_workdir() {
  mkdir -p "$1/messages" "$1/logo"
  cp messages/*.txt "$1/messages/"
  cp logo/*.png "$1/logo/"
}

lay_out_workdir "$out/linux-run"
start_sim "$out/ttyMZO-linux" "$out/sim-linux.log"
(cd "$out/linux-run" &&
  QT_PLUGIN_PATH="$linux_build/tests/e2e/plugins" QT_QPA_GENERIC_PLUGINS=mzostandin QT_QPA_PLATFORM=offscreen MZO_EXTRA_PORTS="$out/ttyMZO-linux" \
    MZO_STAND_IN_REPORT="$out/linux-report.txt" \
    MZO_STAND_IN_STEPS="port $out/ttyMZO-linux; read 1-3; export $out/linux-export.txt; report $out/linux-report.pdf; close" \
    timeout 300 "$linux_build/src/mzo" >"$out/linux-run.log" 2>&1) ||
  fail "the Linux program's reference run (see $out/linux-run.log)"
grep -q '^box Успешно' "$out/linux-report.txt" || fail "the Linux program did not export: $(cat "$out/linux-report.txt")"
[ -f "$out/linux-report.pdf" ] || fail "the Linux program wrote no report: $(cat "$out/linux-report.txt")"
(cd "$out/linux-run" &&
  timeout 300 "$linux_build/tools/mzo-read/mzo-read" --port "$out/ttyMZO-linux" --units 1-3 \
    --out "$out/linux-export.xlsx" >"$out/linux-mzo-read-xlsx.log" 2>&1) ||
  fail "the Linux mzo-read's workbook (see $out/linux-mzo-read-xlsx.log)"

# The events' rows of a report's text ("№ date time МЗО-И ..."), one a line.
report_rows() {
  pdftotext -layout -enc UTF-8 "$1" - | sed 's/^ *//; s/  */ /g' |
    grep -oE '^[0-9]+ [0-9]{4}\.[0-9]{2}\.[0-9]{2} [0-9:]{8} [0-9]+ ' || true
}
# A report's text against the Linux program's report of the same units: the
# header, the events' count and the same rows (their number, date, time and
# МЗО-И: the descriptions are cut to the fonts at hand) in the same order.
check_report_text() {
  local pdf=$1 port=$2 text
  [ -f "$pdf" ] || { fail "no report file $pdf"; return; }
  text=$(pdftotext -layout -enc UTF-8 "$pdf" - | sed 's/^ *//; s/  */ /g')
  for wanted in "Отчёт МЗО-И" "Порт: $port" "Версия программы: " "Результаты чтения МЗО-И" \
      "Событий: 900" "стр. 1 из "; do
    grep -qF "$wanted" <<<"$text" || fail "the report $pdf lacks \"$wanted\""
  done
  if [ "$(report_rows "$pdf" | wc -l)" = 900 ] && cmp -s <(report_rows "$pdf") <(report_rows "$out/linux-report.pdf"); then
    echo "ok   report: 900 rows in the Linux program's order, header and events' count"
  else
    fail "the report's rows differ from the Linux program's report ($pdf)"
  fi
}

# --- Wine: prefix, display, ports. ----------------------------------------
# A command under Wine, in folder $2, output in $out/$1.out and .err. When
# Wine itself fails to start it (not the program: a missing DLL is the
# package's fault) it is retried once, and the retry is reported.
run_wine() {
  local name=$1 dir=$2 limit=$3
  shift 3
  local attempt status
  for attempt in 1 2; do
    status=0
    (cd "$dir" && timeout --kill-after=10 "$limit" "$@") >"$out/$name.out" 2>"$out/$name.err" || status=$?
    # (Wine without its 32-bit part says it cannot start syswow64 programs;
    # that is no failure here.)
    if [ "$status" -ne 0 ] && [ "$attempt" = 1 ] && grep -v syswow64 "$out/$name.err" |
        grep -Eq '^(wine: (could not|failed|cannot)|wineserver: |wine client error)'; then
      wine_retries+=("$name: $(grep -v syswow64 "$out/$name.err" | grep -E '^(wine|wineserver)' | head -n 2 | tr '\n' ' ')")
      wineserver -k 2>/dev/null || true
      continue
    fi
    break
  done
  return "$status"
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating the Wine prefix $WINEPREFIX"
  run_wine wineboot "$out" 300 wineboot -i || { echo "wineboot failed: $(tail -n 5 "$out/wineboot.err")"; exit 1; }
fi

if [ -z "${DISPLAY:-}" ]; then
  exec 5>"$out/display"
  Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do [ -s "$out/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$out/display")
  openbox --sm-disable >"$out/openbox.log" 2>&1 &
  pids+=($!)
fi

# HKLM\HARDWARE is volatile: what the test registers there lasts as long as
# this wineserver, which stays up until the end. (A server still running,
# wineboot's, must end first: another one is refused.)
wineserver -w
wineserver -p || { echo "test.sh: wineserver -p failed" >&2; exit 1; }
# The mapped ports, registered as a serial driver would register them.
ports_key='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
for n in 5 12; do
  rm -f "$WINEPREFIX/dosdevices/com$n"
  start_sim "$WINEPREFIX/dosdevices/com$n" "$out/sim-com$n.log"
  wine reg add "$ports_key" /v "\\Device\\MzoSim$n" /d "COM$n" /f >/dev/null 2>&1
done

parts=${MZO_WIN_TEST_PARTS:-programs installed}

# A shortcut's working directory (from the .lnk file's string data).
shortcut_workdir() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x01:  # HasLinkTargetIDList
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
if flags & 0x02:  # HasLinkInfo
    pos += struct.unpack_from("<I", data, pos)[0]
strings = {}
for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "workdir"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        strings[name] = data[pos + 2:pos + 2 + 2 * count].decode("utf-16-le").rstrip("\0")
        pos += 2 + 2 * count
print(strings.get("workdir", ""))
PY
}

screenshot() { import -display "$DISPLAY" -window root "$out/screenshots/$1.png"; }

# The test's part of a run of the installed program: a screenshot at each of
# the stand-in's pauses named TAGS (named TAG+SUFFIX), until the program has
# ended.
#   watch_pauses PID REPORT PAUSE_DIR SUFFIX TAGS...
# (Once, on a fresh prefix, wine's launcher returned while mzo.exe still
# ran: the Windows process itself is waited for as well.)
watch_pauses() {
  local program=$1 report=$2 pause_dir=$3 suffix=$4 tag
  shift 4
  local deadline=$((SECONDS + 620))
  while { kill -0 "$program" 2>/dev/null || pgrep -x mzo.exe >/dev/null; } && [ $SECONDS -lt $deadline ]; do
    for tag in "$@"; do
      if [ ! -e "$pause_dir/$tag" ] && grep -qx "pause $tag" "$report"; then
        sleep 1  # the window is drawn after it is shown
        screenshot "$tag$suffix"
        touch "$pause_dir/$tag"
      fi
    done
    sleep 0.3
  done
}

# Wine's fonts at DPI dots per inch, as Windows' display scaling sets them
# (96 at 100 %, 144 at 150 %); programs started afterwards take it.
set_log_pixels() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# --- (a) the test programs. --------------------------------------------------
test_programs() {
  qt_prefix=$(sed -n 's/^Qt5_DIR:PATH=\(.*\)\/lib\/cmake\/Qt5$/\1/p' "$build/CMakeCache.txt")
  modbus_prefix=$(sed -n 's/^pkgcfg_lib_MODBUS_modbus:FILEPATH=\(.*\)\/lib\/[^/]*$/\1/p' "$build/CMakeCache.txt")
  gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  WINEPATH="$(winpath "$qt_prefix/bin");$(winpath "$modbus_prefix/bin");$(winpath "$gcc_runtime");$(winpath "/usr/$MZO_WIN_HOST/lib")"
  # The build's test programs (the layer check is a CMake script, run on Linux).
  for name in $(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p'); do
    test_exe=$build/tests/$name.exe
    [ -f "$test_exe" ] || continue
    start=$SECONDS
    if WINEPATH="$WINEPATH" WINEQT_QPA_PLATFORM=offscreen WINEQT_PLUGIN_PATH="$(winpath "$qt_prefix/plugins")" \
        MZO_PROGRAM="$(winpath "$build/src/mzo.exe")" MZO_SIM_PROGRAM="$(winpath "$build/tools/mzo-sim/mzo-sim.exe")" \
        run_wine "$name" "$build/tests" 900 wine "$test_exe" --gtest_brief=1; then
      echo "ok   $name ($((SECONDS - start)) s, $(grep -Eo '^\[  PASSED  \] [0-9]+ tests?' "$out/$name.out" | tail -n 1 | grep -Eo '[0-9]+ tests?') passed)"
    else
      fail "$name: $(grep -E '^\[  FAILED  \]|Failure' "$out/$name.out" | head -n 5 | tr '\n' ' ')(see $out/$name.out)"
    fi
  done
}

# --- (b)-(d) the installed program. -------------------------------------------
installed_program() {
  # Wine links the prefix's Desktop to the home folder; the desktop shortcut
  # belongs into the prefix.
  desktop="$WINEPREFIX/drive_c/users/$user/Desktop"
  if [ -L "$desktop" ]; then rm "$desktop" && mkdir "$desktop"; fi
  run_wine install "$out" 300 wine "$(ls "$root"/dist/*-win64-setup.exe)" /S || fail "the installer ended with an error"
  install_dir="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Журнал МЗО-И"
  [ -f "$install_dir/mzo.exe" ] || { fail "nothing installed in $install_dir"; exit 1; }
  start_menu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Журнал МЗО-И"
  win_install_dir='C:\users\'"$user"'\AppData\Local\Programs\Журнал МЗО-И'
  for link in "$start_menu/Журнал МЗО-И.lnk" "$desktop/Журнал МЗО-И.lnk"; do
    if [ ! -f "$link" ]; then
      fail "no shortcut $link"
    elif [ "$(shortcut_workdir "$link")" != "$win_install_dir" ]; then
      fail "the shortcut $link starts in \"$(shortcut_workdir "$link")\", not in the program's folder"
    fi
  done

  report=$out/windows-report.txt
  export_file=$out/windows-export.txt
  report_pdf=$out/windows-report.pdf
  : >"$report"
  # Like the shortcut: the working directory is the program's folder.
  (cd "$install_dir" &&
    WINEQT_PLUGIN_PATH="$(winpath "$build/tests/e2e/plugins")" WINEQT_QPA_GENERIC_PLUGINS=mzostandin \
      MZO_STAND_IN_REPORT="$(winpath "$report")" MZO_STAND_IN_PAUSE_DIR="$(winpath "$out/pause")" \
      MZO_STAND_IN_STEPS="port COM5; read 1-3; export $(winpath "$export_file"); report $(winpath "$report_pdf"); summary; about; help; port COM12; read 1; close" \
      WINEDEBUG=-all,+loaddll timeout 600 wine mzo.exe >"$out/windows-run.out" 2>"$out/windows-run.err") &
  program=$!
  watch_pauses "$program" "$report" "$out/pause" "" main ports results export report summary about help
  wait "$program" || fail "the installed program ended with status $? (see $out/windows-run.err)"
  echo "--- what the stand-in saw:"
  cat "$report"
  grep -q '^error:' "$report" && fail "the stand-in: $(grep '^error:' "$report")"
  grep -q '^ports .*|COM5' "$report" || fail "COM5 was not listed"
  grep -q '^port COM5$' "$report" || fail "COM5 was not chosen"
  grep -q '^box Успешно: Файл по адресу .* успешно создан' "$report" || fail "no export"
  grep -q '^box Успешно: Отчёт .* успешно создан' "$report" || fail "no report"
  check_report_text "$report_pdf" COM5
  grep -q '^summary shown$' "$report" || fail "\"Сводка\" did not show the summary"
  grep -q '^about О программе$' "$report" || fail "WM_SYSCOMMAND did not open About"
  # F1 opens the guide installed in docs\ beside the program, every picture loaded.
  grep -Eq '^help Справка: Журнал МЗО-И — руководство пользователя; pictures ([1-9][0-9]*) of \1$' "$report" ||
    fail "F1 did not show the installed guide with its pictures: $(grep '^help ' "$report")"
  [ -f "$start_menu/Руководство пользователя.lnk" ] || fail "no Start-menu shortcut to the guide"
  grep -q '^ports .*|COM12' "$report" || fail "COM12 was not listed"
  [ "$(grep -c '^results ' "$report")" = 2 ] || fail "not two reading runs"
  grep '^results ' "$report" | tail -n 1 | grep -q 'Итого записей: 400' || fail "COM12: unit 1 not read"
  if cmp "$export_file" "$out/linux-export.txt"; then
    echo "ok   export: $(wc -l <"$export_file") lines, equal to the Linux program's"
  else
    fail "the Windows export differs from the Linux one"
  fi
  [ -f "$install_dir/sqlite.db" ] || fail "no sqlite.db in the program's folder"
  grep -q 'Подключение к порту COM5' "$install_dir/logs/mzo.log" || fail "no log in logs/ beside the program"
  # The DLLs the program loaded from its folder are exactly those the package has
  # (Wine's loaddll trace writes "\\" for a backslash and \XXXX for other characters).
  loaded=$(python3 - "$out/windows-run.err" "$win_install_dir" <<'PY'
import re, sys
folder = sys.argv[2].lower() + "\\"
found = set()
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = re.search(r'Loaded L"(.*?)" at ', line)
    if not m:
        continue
    path = re.sub(r'\\\\|\\([0-9a-fA-F]{4})', lambda e: chr(int(e.group(1), 16)) if e.group(1) else "\\", m.group(1))
    if path.lower().startswith(folder) and path.lower().endswith(".dll"):
        found.add(path[len(folder):].replace("\\", "/"))
print("\n".join(found))
PY
  )
  loaded=$(echo "$loaded" | sort -f)
  shipped=$(cd "$install_dir" && find . -iname '*.dll' | sed 's|^\./||' | sort -f)
  if [ "$loaded" = "$shipped" ]; then
    echo "ok   DLLs loaded = DLLs shipped: $(echo $shipped)"
  else
    fail "DLLs loaded: $(echo $loaded); shipped: $(echo $shipped)"
  fi

  # --- mzo-read.exe, as a scheduled task runs it: no console, output to files. ---
  run_wine mzo-read-scan "$install_dir" 120 wine mzo-read.exe --port COM5 --scan --units 1-5 ||
    fail "mzo-read.exe --scan ended with status $? (see $out/mzo-read-scan.err)"
  grep -q '^МЗО-И: 1, 2, 3'$'\r''\?$' "$out/mzo-read-scan.out" ||
    fail "mzo-read.exe --scan did not find units 1-3: $(cat "$out/mzo-read-scan.out")"
  read_file=$out/mzo-read-export.txt
  run_wine mzo-read "$install_dir" 300 wine mzo-read.exe --port COM5 --units 1-3 --out "$(winpath "$read_file")" ||
    fail "mzo-read.exe ended with status $? (see $out/mzo-read.out)"
  if cmp "$read_file" "$out/linux-export.txt"; then
    echo "ok   mzo-read.exe: $(grep -c '^[0-9].*Успешно' "$out/mzo-read.out") units read, its file equal to the Linux program's export"
  else
    fail "mzo-read.exe's file differs from the Linux export (see $out/mzo-read.out)"
  fi
  book=$out/mzo-read-export.xlsx
  run_wine mzo-read-xlsx "$install_dir" 300 wine mzo-read.exe --port COM5 --units 1-3 --out "$(winpath "$book")" ||
    fail "mzo-read.exe --out .xlsx ended with status $? (see $out/mzo-read-xlsx.out)"
  if command -v soffice >/dev/null; then
    # Each workbook's first sheet as LibreOffice reads it: comma-separated UTF-8.
    rm -rf "$out/csv"
    for side in windows linux; do
      file=$book
      [ "$side" = linux ] && file=$out/linux-export.xlsx
      mkdir -p "$out/csv/$side"
      timeout 180 soffice -env:UserInstallation="file://$out/libreoffice-profile" --headless \
        --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir "$out/csv/$side" "$file" \
        >"$out/soffice-$side.log" 2>&1 || fail "LibreOffice did not read the $side workbook (see $out/soffice-$side.log)"
    done
    windows_csv=$out/csv/windows/mzo-read-export.csv
    if [ -s "$windows_csv" ] && cmp "$windows_csv" "$out/csv/linux/linux-export.csv"; then
      echo "ok   mzo-read.exe's workbook: LibreOffice reads $(($(wc -l <"$windows_csv") - 1)) rows, each cell as the Linux program's"
    else
      fail "mzo-read.exe's workbook as LibreOffice reads it differs from the Linux program's (see $out/csv)"
    fi
  else
    echo "skip mzo-read.exe's workbook in LibreOffice: soffice is not installed"
  fi

  # --- (f) at 150 %: nothing cut at 144 dpi. -------------------------------------
  set_log_pixels 144
  dpi_report=$out/windows-144dpi.txt
  : >"$dpi_report"
  mkdir -p "$out/pause-144dpi"
  (cd "$install_dir" &&
    WINEQT_PLUGIN_PATH="$(winpath "$build/tests/e2e/plugins")" WINEQT_QPA_GENERIC_PLUGINS=mzostandin \
      MZO_STAND_IN_REPORT="$(winpath "$dpi_report")" MZO_STAND_IN_PAUSE_DIR="$(winpath "$out/pause-144dpi")" \
      MZO_STAND_IN_STEPS="port COM5; read 1-3; cuts; close" \
      timeout 600 wine mzo.exe >"$out/windows-144dpi.out" 2>"$out/windows-144dpi.err") &
  program=$!
  watch_pauses "$program" "$dpi_report" "$out/pause-144dpi" -144dpi main ports results window
  wait "$program" || fail "the installed program at 144 dpi ended with status $? (see $out/windows-144dpi.err)"
  set_log_pixels 96
  echo "--- what the stand-in saw at 144 dpi:"
  cat "$dpi_report"
  grep -q '^error:' "$dpi_report" && fail "the stand-in at 144 dpi: $(grep '^error:' "$dpi_report")"
  grep '^results ' "$dpi_report" | grep -q 'Итого записей: 900' || fail "144 dpi: units 1-3 not read"
  if grep -qx 'cuts results: none' "$dpi_report" && grep -qx 'cuts window at 144 dpi: none' "$dpi_report"; then
    echo "ok   144 dpi: no header, cell or text of the table and the results cut"
  else
    fail "144 dpi: $(grep '^cuts ' "$dpi_report" | tr '\n' ' ')"
  fi

  # --- the uninstaller keeps the user's data. ------------------------------------
  # "_?=" (last and unquoted, hence through cmd) makes it run in place and
  # be waited for, instead of from a copy of itself; it then stays itself.
  run_wine uninstall "$install_dir" 120 wine cmd /c "uninstall.exe /S _?=$win_install_dir" ||
    fail "the uninstaller ended with an error"
  [ ! -f "$install_dir/mzo.exe" ] || fail "the uninstaller left mzo.exe"
  [ -f "$install_dir/sqlite.db" ] && [ -f "$install_dir/logs/mzo.log" ] || fail "the uninstaller removed sqlite.db or logs"

  echo "screenshots: $out/screenshots"
}

for part in $parts; do
  case $part in
    programs) test_programs ;;
    installed) installed_program ;;
    *) fail "unknown part $part" ;;
  esac
done

for retry in "${wine_retries[@]}"; do echo "WINE RETRY: $retry"; done
if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failures[@]}"
  exit 1
fi
echo "windows tests passed"
