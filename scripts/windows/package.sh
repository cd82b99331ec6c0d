#!/usr/bin/env bash
# Packs the Windows build (build-windows/, see build.sh) into dist/:
#   mzo-journal-<version>-win64.zip        runs where it is unpacked
#   mzo-journal-<version>-win64-setup.exe  installs for the current user
# Both carry the program, mzo-read.exe, the DLLs it loads (found by following the import
# tables from mzo.exe and the platform plugin, so nothing else comes along),
# the message files, the pictures, the user guide (docs/, which the help window
# shows) and Qt's Russian translation.
#
# MZO_RELEASE=1 makes a release package: refused unless the build was
# configured with the maker's contacts (MZO_MAKER_SITE, MZO_SUPPORT_EMAIL,
# MZO_OFFICE_PHONE; build.sh passes them on from the environment). Without
# it the packages are a test build's, whose «О программе» says so in place of
# the contacts (CI's ordinary build).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/windows/env.sh
export PATH="$MZO_WIN_CACHE/bin:$PATH"

qt_prefix=$(sed -n 's/^Qt5_DIR:PATH=\(.*\)\/lib\/cmake\/Qt5$/\1/p' "$MZO_WIN_BUILD/CMakeCache.txt")
modbus_prefix=$(sed -n 's/^pkgcfg_lib_MODBUS_modbus:FILEPATH=\(.*\)\/lib\/[^/]*$/\1/p' "$MZO_WIN_BUILD/CMakeCache.txt")
[ -d "$qt_prefix" ] && [ -d "$modbus_prefix" ] || { echo "package.sh: run build.sh first" >&2; exit 1; }
check_release_contacts "package.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$MZO_WIN_BUILD/CMakeCache.txt")
gcc_runtime=$(dirname "$("$MZO_WIN_HOST-g++" -print-libgcc-file-name)")
search=("$qt_prefix/bin" "$modbus_prefix/bin" "$gcc_runtime" "/usr/$MZO_WIN_HOST/lib")

# The DLLs a module imports that we ship: those found in our folders; the
# system's own (KERNEL32.dll, USER32.dll, ...) are not there.
imported_dlls() {
  "$MZO_WIN_HOST-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | while read -r dll; do
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then echo "$dir/$dll"; break; fi
    done
  done
}

stage=$MZO_WIN_BUILD/stage
app="$stage/Журнал МЗО-И"
rm -rf "$stage"
mkdir -p "$app/platforms" "$app/translations" "$app/messages" "$app/logo" "$app/docs/images"
"$MZO_WIN_HOST-strip" -o "$app/mzo.exe" "$MZO_WIN_BUILD/src/mzo.exe"
# The reader without a window, for scheduled downloads (Task Scheduler).
"$MZO_WIN_HOST-strip" -o "$app/mzo-read.exe" "$MZO_WIN_BUILD/tools/mzo-read/mzo-read.exe"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$app/platforms/"
# Closure over the import tables.
todo=("$app/mzo.exe" "$app/mzo-read.exe" "$app/platforms/qwindows.dll")
while [ ${#todo[@]} -gt 0 ]; do
  module=${todo[0]}
  todo=("${todo[@]:1}")
  while read -r dll; do
    [ -n "$dll" ] || continue
    name=$(basename "$dll")
    [ -f "$app/$name" ] && continue
    cp "$dll" "$app/$name"
    todo+=("$app/$name")
  done < <(imported_dlls "$module")
done
cp messages/*.txt "$app/messages/"
cp logo/*.png "$app/logo/"
cp docs/*.md "$app/docs/"
cp docs/images/*.png "$app/docs/images/"
# Qt's Russian texts (the toolchain puts Debian's beside the Windows Qt).
cp "$qt_prefix/translations/qtbase_ru.qm" "$app/translations/"
# The shortcuts' and the installer's icon, from the window icon.
convert logo/varden-logo.png -define icon:auto-resize=256,48,32,16 "$app/mzo.ico"

mkdir -p dist
zip=dist/mzo-journal-$version-win64.zip
setup=dist/mzo-journal-$version-win64-setup.exe
rm -f "$zip" "$setup"
# Python's zipfile marks the names as UTF-8, so the Cyrillic folder name comes
# out right in Windows' own unpacker.
python3 - "$stage" "$zip" <<'PY'
import os, sys, zipfile
stage, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk(stage):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, stage))
PY
# makensis takes relative paths from the script's folder.
makensis -INPUTCHARSET UTF8 -V2 -DSTAGE="$(cd "$app" && pwd)" -DOUTFILE="$PWD/$setup" -DVERSION="$version" \
  scripts/windows/installer.nsi >/dev/null
echo "packages: $zip ($(du -h "$zip" | cut -f1)), $setup ($(du -h "$setup" | cut -f1))"
echo "DLLs: $(cd "$app" && ls ./*.dll platforms/*.dll | sed 's|^\./||' | tr '\n' ' ')"
