#!/usr/bin/env bash
# Builds, once, what the Windows program links against (Qt's qtbase, libmodbus,
# SQLite, zlib, minizip and libxlsxwriter for the workbooks, GoogleTest;
# spdlog and fmt as headers) from Debian's source packages
# with the MinGW-w64 cross compiler, into the cache named in env.sh. A component
# whose folder is complete is reused; one whose build was interrupted goes on
# where it stopped. Progress goes to the error stream; the standard output is
# the prefix folders, one a line (for CMAKE_PREFIX_PATH).
#   toolchain.sh [all|qt|libs]   (default all; qt or libs build only those)
#
# The sources come through apt with a source list of our own, made from the
# system's sources by turning "deb" into "deb-src", and package lists of our
# own; the system's apt configuration and lists stay as they were. The lists
# are fetched once, so the versions (and with them the folders) stay put until
# the cache's apt/ folder is removed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"

# Raise when a recipe below changes, so that caches built by the old one are
# not reused.
RECIPE=1
JOBS=${JOBS:-$(nproc)}

log() { printf '[windows toolchain] %s\n' "$*" >&2; }

install_packages() {
  local wanted=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    autoconf automake libtool make perl python3 dpkg-dev xz-utils tcl
    cmake ninja-build pkg-config nsis qttranslations5-l10n
    wine wine64 xvfb xauth openbox imagemagick fonts-dejavu-core)
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  log "installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" != 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# The POSIX-threads variant of the cross compiler under its plain name, whatever
# the system's alternatives point at, so that std::thread and std::mutex work.
compiler_links() {
  local dir=$MZO_WIN_CACHE/bin
  mkdir -p "$dir"
  for tool in gcc g++ c++ cpp gcc-ar gcc-nm gcc-ranlib; do
    ln -sfn "/usr/bin/$MZO_WIN_HOST-$tool-posix" "$dir/$MZO_WIN_HOST-$tool"
  done
  export PATH="$dir:$PATH"
}

APT_DIR=$MZO_WIN_CACHE/apt
apt_src() {
  apt-get -o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
    -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache" "$@"
}

# Our deb-src list: the system's enabled sources with "deb" turned into "deb-src".
source_lists() {
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  rm -f "$APT_DIR/sources.list.d/"*
  local f n=0
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$APT_DIR/sources.list.d/src$n.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    sed 's/^Types:.*$/Types: deb-src/' "$f" >"$APT_DIR/sources.list.d/src$n.sources"
  done
  if ! ls "$APT_DIR/lists/"*Sources* >/dev/null 2>&1; then
    log "fetching the source package lists"
    apt_src update -qq >&2
  fi
}

# The newest version of a source package in our lists, e.g. 5.15.8+dfsg-11+deb12u3.
source_version() {
  local best="" v
  for v in $(apt-cache -o Dir::Etc::SourceList=/dev/null \
      -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" -o Dir::State::Lists="$APT_DIR/lists" \
      -o Dir::Cache="$APT_DIR/cache" showsrc "$1" 2>/dev/null |
      awk -v pkg="$1" '/^Package: /{p=$2} /^Version: /{if (p == pkg) print $2}'); do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  echo "$best"
}

# The newest version of source package $1 whose files can be had: one
# already downloaded, else the first the mirror serves, newest first (the
# lists may name a security update whose files the mirror no longer holds).
served_version() {
  local dl=$MZO_WIN_CACHE/downloads v versions
  mkdir -p "$dl"
  versions=$(apt-cache -o Dir::Etc::SourceList=/dev/null \
      -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" -o Dir::State::Lists="$APT_DIR/lists" \
      -o Dir::Cache="$APT_DIR/cache" showsrc "$1" 2>/dev/null |
      awk -v pkg="$1" '/^Package: /{p=$2} /^Version: /{if (p == pkg) print $2}' | sort -u -r -V)
  for v in $versions; do
    [ -f "$dl/${1}_${v#*:}.dsc" ] && { echo "$v"; return; }
  done
  for v in $versions; do
    if (cd "$dl" && apt_src source --download-only -qq "$1=$v" >/dev/null 2>&1); then
      echo "$v"
      return
    fi
  done
}

# Unpacks a source package into $2 (fetched into the cache's download folder),
# at version $3 or else the newest.
unpack_source() {
  local pkg=$1 dest=$2 dl=$MZO_WIN_CACHE/downloads
  mkdir -p "$dl"
  local version=${3:-}
  [ -n "$version" ] || version=$(source_version "$pkg")
  (cd "$dl" && apt_src source --download-only -qq "$pkg=$version" >/dev/null)
  local dsc=$dl/${pkg}_${version#*:}.dsc
  rm -rf "$dest"
  dpkg-source --no-check -x "$dsc" "$dest" >/dev/null
}

gcc_version() { "$MZO_WIN_HOST-g++" -dumpversion; }

# The folder of component $1 at source version $2.
prefix_of() {
  local v=${2//:/_}
  echo "$MZO_WIN_CACHE/$1-$v-mingw$(gcc_version)-r$RECIPE"
}

# Runs "build_<name> SRC PREFIX WORK" (the source package $2, at version $3
# or else the newest) unless the component's folder is
# complete; the work happens in a folder of its own under builds/, kept until the
# component is done.
component() {
  local name=$1 pkg=$2 version=${3:-} prefix
  [ -n "$version" ] || version=$(source_version "$pkg")
  [ -n "$version" ] || { log "no source package $pkg found"; exit 1; }
  prefix=$(prefix_of "$name" "$version")
  echo "$prefix" >>"$PREFIXES"
  [ -f "$prefix/.complete" ] && return
  log "building $name $version (once; kept in $prefix)"
  # A build interrupted after unpacking goes on where it stopped (make is
  # incremental); the folder is marked complete only at the end.
  local work=$MZO_WIN_CACHE/builds/$name-${version//:/_}
  rm -rf "$prefix"
  if [ ! -f "$work/.unpacked" ]; then
    rm -rf "$work"
    mkdir -p "$work"
    unpack_source "$pkg" "$work/src" "$version"
    touch "$work/.unpacked"
  fi
  drop_unfinished_outputs "$work"
  touch "$work/.building"
  local start=$SECONDS
  # In a shell of its own (the recipes change folders); a failure there ends
  # this script too (set -e), leaving the work folder for a look and a retry.
  (cd "$work"; "build_$name" "$work/src" "$prefix" "$work") >&2
  touch "$prefix/.complete"
  rm -rf "$work"
  log "$name built in $((SECONDS - start)) s"
}

# A build killed mid-way (a machine shut down, a time box) can leave an object
# or a library half written, and make then takes it as up to date: the link
# fails much later on a symbol that "is missing". What was being written when
# it stopped is among the newest outputs, so those are made again, as is any
# empty object.
drop_unfinished_outputs() {
  local work=$1 newest=$((JOBS * 2 + 2))
  find "$work" -type f \( -name '*.o' -o -name '*.obj' -o -name '*.a' -o -name '*.dll' -o -name '*.exe' \) \
    -size 0 -delete
  [ -f "$work/.building" ] || return 0
  log "resuming an interrupted build: the $newest newest outputs are made again"
  find "$work" -type f \( -name '*.o' -o -name '*.obj' -o -name '*.a' -o -name '*.dll' -o -name '*.exe' \
    -o -name 'moc_*.cpp' -o -name '*.moc' \) -printf '%T@ %p\n' |
    sort -rn | head -n "$newest" | cut -d' ' -f2- | xargs -r -d '\n' rm -f
}

# Debian's source lacks the tablet header wintab.h, hence no tablet events.
# The Markdown reader (Qt's own copy of md4c) is asked for by name: the help
# window shows the user guide through QTextDocument::setMarkdown.
configure_qt() {
  local src=$1 prefix=$2 work=$3
  # MAKEFLAGS: configure builds qmake with a plain make.
  MAKEFLAGS=-j$JOBS "$src/configure" -prefix "$prefix" -release -opensource -confirm-license \
    -xplatform win32-g++ -device-option CROSS_COMPILE="$MZO_WIN_HOST-" \
    -shared -no-opengl -no-dbus -no-icu -no-feature-tabletevent \
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -qt-libmd4c \
    -no-sql-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql \
    -nomake examples -nomake tests -silent >"$work/configure.log" 2>&1 ||
    { tail -n 40 "$work/configure.log" >&2; exit 1; }
}

build_qt() {
  local src=$1 prefix=$2 work=$3
  mkdir -p "$work/build"
  cd "$work/build"
  [ -f .configured ] || configure_qt "$src" "$prefix" "$work"
  touch .configured
  : >"$work/make.log"
  # Only what the program and its tests use: Core, Gui, Widgets, Test and the
  # Windows, offscreen and minimal platform plugins. The Makefiles below the
  # top one come first.
  qt_step "$work" make sub-src-qmake_all
  qt_step "$work" make -j"$JOBS" -C src sub-winmain-make_first sub-widgets-make_first \
    sub-testlib-make_first sub-platformsupport-make_first
  for p in windows offscreen minimal; do
    qt_step "$work" make -j"$JOBS" -C "src/plugins/platforms/$p"
  done
  # Installing: qmake and the mkspecs, the host tools (moc, rcc, uic), the
  # built modules with their CMake files, the plugins.
  qt_step "$work" make sub-qmake-qmake-aux-pro-install_subtargets install_mkspecs
  for d in src/tools/moc src/tools/rcc src/tools/uic src/winmain src/corelib src/gui \
           src/widgets src/testlib src/platformsupport src/plugins/platforms/windows \
           src/plugins/platforms/offscreen src/plugins/platforms/minimal; do
    qt_step "$work" make -C "$d" install
  done
  [ -f "$prefix/bin/Qt5Widgets.dll" ] && [ -f "$prefix/plugins/platforms/qwindows.dll" ] ||
    { log "Qt install is incomplete"; exit 1; }
}

# One step of the Qt build, its output in make.log; on failure the log's end.
qt_step() {
  local work=$1
  shift
  "$@" >>"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
}

build_modbus() {
  local src=$1 prefix=$2
  cd "$src"
  ./autogen.sh >/dev/null 2>&1
  ./configure --host="$MZO_WIN_HOST" --prefix="$prefix" --disable-tests \
    --without-documentation >/dev/null
  make -j"$JOBS" >/dev/null
  make install >/dev/null
}

# SQLite's amalgamation is generated on the build machine (it needs tclsh),
# then compiled for Windows into a static library with its header.
build_sqlite() {
  local src=$1 prefix=$2 work=$3
  mkdir -p "$work/native" "$prefix/lib" "$prefix/include"
  (cd "$work/native" && "$src/configure" >/dev/null && make sqlite3.c >/dev/null)
  "$MZO_WIN_HOST-gcc" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 \
    -c "$work/native/sqlite3.c" -o "$work/sqlite3.o"
  "$MZO_WIN_HOST-ar" rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/native/sqlite3.h" "$work/native/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
    cp "$work/native/sqlite3.h" "$prefix/include/"
}

# A pkg-config file for a static library built below: $1 prefix, $2 name,
# $3 Cflags, $4 Libs, $5 Requires.
write_pc() {
  mkdir -p "$1/lib/pkgconfig"
  printf 'prefix=%s\nincludedir=${prefix}/include\nlibdir=${prefix}/lib\n\nName: %s\nDescription: %s\nVersion: 0\nCflags: %s\nLibs: %s\nRequires: %s\n' \
    "$1" "$2" "$2" "$3" "$4" "$5" >"$1/lib/pkgconfig/$2.pc"
}

# zlib as a static library (Debian's source has no Windows makefile): its
# sources compiled as they are.
build_zlib() {
  local src=$1 prefix=$2 work=$3
  mkdir -p "$work/obj" "$prefix/lib" "$prefix/include"
  local file
  for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
    trees uncompr zutil; do
    "$MZO_WIN_HOST-gcc" -O2 -c "$src/$file.c" -o "$work/obj/$file.o"
  done
  "$MZO_WIN_HOST-ar" rcs "$prefix/lib/libz.a" "$work"/obj/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  write_pc "$prefix" zlib '-I${includedir}' '-L${libdir} -lz' ''
}

# minizip (zip and unzip over zlib) as a static library with its headers in
# include/minizip, as Debian's libminizip-dev lays them out.
build_minizip() {
  local src=$1 prefix=$2 work=$3
  local zlib
  zlib=$(prefix_of zlib "$ZLIB_VERSION")
  mkdir -p "$work/obj" "$prefix/lib" "$prefix/include/minizip"
  local file
  for file in ioapi zip unzip; do
    "$MZO_WIN_HOST-gcc" -O2 -I"$zlib/include" -c "$src/$file.c" -o "$work/obj/$file.o"
  done
  "$MZO_WIN_HOST-ar" rcs "$prefix/lib/libminizip.a" "$work"/obj/*.o
  cp "$src/ioapi.h" "$src/zip.h" "$src/unzip.h" "$src/crypt.h" "$prefix/include/minizip/"
  # zlib's headers beside them, as in /usr/include: libxlsxwriter's search for
  # minizip reads its version from there.
  cp "$zlib/include/zlib.h" "$zlib/include/zconf.h" "$prefix/include/"
  write_pc "$prefix" minizip '-I${includedir}/minizip' '-L${libdir} -lminizip' 'zlib'
}

# libxlsxwriter as a static library over the minizip and zlib above (none of
# the three adds a DLL to the package).
build_xlsxwriter() {
  local src=$1 prefix=$2 work=$3
  local libs
  libs="$(prefix_of zlib "$ZLIB_VERSION");$(prefix_of minizip "$(source_version minizip)")"
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$libs" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=ON >/dev/null
  cmake --build "$work/build" -j"$JOBS" >/dev/null
  cmake --install "$work/build" >/dev/null
  write_pc "$prefix" xlsxwriter '-I${includedir}' '-L${libdir} -lxlsxwriter' 'minizip zlib'
}

build_gtest() {
  local src=$1 prefix=$2 work=$3
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work/build" -j"$JOBS" >/dev/null
  cmake --install "$work/build" >/dev/null
}

# Header-only: installed through their own CMake files so that the usual
# packages (fmt::fmt-header-only, spdlog::spdlog_header_only) are found.
build_fmt() {
  local src=$1 prefix=$2 work=$3
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON >/dev/null
  cmake --build "$work/build" -j"$JOBS" >/dev/null
  cmake --install "$work/build" >/dev/null
}

build_spdlog() {
  local src=$1 prefix=$2 work=$3
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$(prefix_of fmt "$(source_version fmtlib)")" \
    -DSPDLOG_FMT_EXTERNAL=OFF -DSPDLOG_FMT_EXTERNAL_HO=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF \
    -DSPDLOG_INSTALL=ON >/dev/null
  cmake --build "$work/build" -j"$JOBS" >/dev/null
  cmake --install "$work/build" >/dev/null
}

install_packages >&2
mkdir -p "$MZO_WIN_CACHE"
# One builder at a time (a CI run and a developer's may meet here).
exec 9>"$MZO_WIN_CACHE/.lock"
flock 9
compiler_links
source_lists
PREFIXES=$(mktemp)
trap 'rm -f "$PREFIXES"' EXIT
only=${1:-all}
if [ "$only" = all ] || [ "$only" = qt ]; then
  component qt qtbase-opensource-src
  # Qt's Russian texts as Debian ships them (a .qm file is the same on every
  # system), where the Windows Qt looks for its translations.
  install -D -m 644 /usr/share/qt5/translations/qtbase_ru.qm "$(tail -n 1 "$PREFIXES")/translations/qtbase_ru.qm"
fi
if [ "$only" = all ] || [ "$only" = libs ]; then
  component modbus libmodbus
  component sqlite sqlite3
  ZLIB_VERSION=$(served_version zlib)
  component zlib zlib "$ZLIB_VERSION"
  component minizip minizip
  component xlsxwriter libxlsxwriter
  component gtest googletest
  component fmt fmtlib
  component spdlog spdlog
fi
cat "$PREFIXES"
