#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's qt6-base source with MinGW-w64, with the project's
# patch series (packaging/qt-patches) and only the features Quorix uses, into a cache folder outside
# the checkout, and prints that folder. Later runs find it there and return at once.
# The cache folder names the exact Debian source version, the patch series' hash and the recipe's
# (the configure options and the toolchain file), so a security upload of qt6-base, a new patch or
# a new option is a new folder, never a stale one. A build that was stopped resumes where it
# stopped; any other starts afresh. The libraries are the same bytes wherever and whenever they
# are built: no build path, no link time.
#
#   packaging/windows-qt.sh [--cached]
#
# Qt is built as static libraries made for size (-Os, the MinGW-w64 runtime to be linked in too),
# which quorix.exe ships linked with. With --cached it builds nothing: it prints the folder and succeeds when the build is there, and fails
# when it is not. It runs in Debian 13 (scripts/debian13.sh), whose Qt it builds.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/lib/on-debian13.sh
checkout=$PWD
patches=$checkout/packaging/qt-patches

scripts/setup.sh qt6-base-dev-tools g++-mingw-w64-x86-64-posix ninja-build dpkg-dev >&2
# The source matches the host tools the cross build runs, to the Debian revision.
source_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
cache=${QUORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorix}
work=$cache/qt-build-$source_version/static
src=$work/src
build=$work/build

# Times inside the libraries (rcc's, the compiler's) are the source's own; the PE header gets none.
prefix_map="-ffile-prefix-map=$src=/qtbase -ffile-prefix-map=$build=/qtbase-build"
no_timestamp=-Wl,--no-insert-timestamp
# Off: what the program never uses. The XML stream reader, the Markdown reader, the ODF writer,
# QDnsLookup, FreeType and the BMP, PPM, XBM and XPM readers have had holes of their own;
# the MIME database is XML that nothing could read without the stream reader. The program
# reads no GIF or JPEG (its icons are PNG and ICO) and keeps no network cache, so the GIF
# reader, the bundled libjpeg-turbo and QNetworkDiskCache go too. Nor does it use OpenGL (the
# widgets paint in memory; Qt OpenGL and Qt OpenGL Widgets and opengl32 loading go),
# QNetworkInformation (the network list manager plugin) or touch input over TUIO, all built by
# default for Windows. Direct2D stays: Qt 6.8 builds its DirectWrite font engine and font
# database, the default on Windows, only with it. Its own platform plugin is built, not shipped.
# The widgets the program shows are labels, a line edit, buttons, message boxes and dialogs; the
# Vista and Windows 11 styles name many more (item views, combo and spin boxes, tab bars, group
# boxes, graphics effects, the input dialog) outside any feature check, so those stay. What no
# style needs goes: the Fusion style and style sheets, main windows, menu and status bars, MDI,
# the file, font, colour and error dialogs, the wizard and the calendar, gestures and kinetic
# scrolling, QMovie and QPicture, the tray icon, the Jalali and Islamic calendars. SHA-3 is built
# for size. PCRE2 interprets the program's few patterns: no JIT, and no memory both writable and
# executable.
# A unity build compiles Qt's files in batches of 32, where Qt allows it: far fewer compiler runs.
# One program file: every function and datum in a section of its own, for the program's link to
# drop what it does not reach; no link-time optimisation. Relocatable: Qt finds its folders from
# the program's, where it would otherwise carry this machine's prefix and look for plugins there,
# a folder any user may make on Windows.
options=(
  -DQT_UNITY_BUILD=ON
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DCMAKE_C_FLAGS="$prefix_map -DPCRE2_DISABLE_JIT" -DCMAKE_CXX_FLAGS="$prefix_map"
  -DCMAKE_EXE_LINKER_FLAGS=$no_timestamp
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_icu=OFF
  -DFEATURE_xmlstream=OFF -DFEATURE_xmlstreamreader=OFF -DFEATURE_xmlstreamwriter=OFF
  -DFEATURE_mimetype_database=OFF
  -DINPUT_libmd4c=no -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_textodfwriter=OFF
  -DFEATURE_imageformat_bmp=OFF -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
  -DFEATURE_imageformat_xpm=OFF
  -DFEATURE_freetype=OFF -DFEATURE_dnslookup=OFF -DFEATURE_localserver=OFF
  -DFEATURE_gif=OFF -DFEATURE_jpeg=OFF -DINPUT_libjpeg=no -DFEATURE_networkdiskcache=OFF
  -DINPUT_opengl=no -DFEATURE_networklistmanager=OFF -DFEATURE_tuiotouch=OFF
  -DFEATURE_style_fusion=OFF -DFEATURE_style_stylesheet=OFF
  -DFEATURE_mainwindow=OFF -DFEATURE_menubar=OFF -DFEATURE_statusbar=OFF -DFEATURE_mdiarea=OFF
  -DFEATURE_toolbox=OFF -DFEATURE_splitter=OFF -DFEATURE_splashscreen=OFF -DFEATURE_lcdnumber=OFF
  -DFEATURE_dial=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_progressbar=OFF -DFEATURE_scroller=OFF
  -DFEATURE_syntaxhighlighter=OFF -DFEATURE_textbrowser=OFF -DFEATURE_wizard=OFF
  -DFEATURE_errormessage=OFF -DFEATURE_fontdialog=OFF -DFEATURE_filedialog=OFF
  -DFEATURE_colordialog=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_fontcombobox=OFF
  -DFEATURE_undoview=OFF -DFEATURE_columnview=OFF -DFEATURE_datawidgetmapper=OFF
  -DFEATURE_treewidget=OFF -DFEATURE_listwidget=OFF -DFEATURE_tablewidget=OFF
  -DFEATURE_completer=OFF -DFEATURE_buttongroup=OFF
  -DFEATURE_filesystemmodel=OFF -DFEATURE_movie=OFF -DFEATURE_picture=OFF
  -DFEATURE_systemtrayicon=OFF -DFEATURE_gestures=OFF
  -DFEATURE_jalalicalendar=OFF -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_hijricalendar=OFF
  -DFEATURE_sha3_fast=OFF
  -DBUILD_SHARED_LIBS=OFF -DFEATURE_optimize_size=ON -DFEATURE_static_runtime=ON
  -DFEATURE_ltcg=OFF -DFEATURE_relocatable=ON
)

patch_hash=$(cd "$patches" && cat series $(cat series) | sha256sum | cut -c1-8)
recipe_hash=$({ printf '%s\n' "${options[@]}"; cat cmake/mingw-w64-x86_64.cmake; } |
  sha256sum | cut -c1-8)
# The cross compiler, its linker and the MinGW-w64 headers and libraries end up in the libraries
# too, so a security update of any of them is a new folder as well.
toolchain=$(dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev | sha256sum | cut -c1-8)
prefix=$cache/qt-$source_version-patches-$patch_hash-recipe-$recipe_hash-mingw64-$toolchain-static
if [ -x "$prefix/bin/qt-cmake" ]; then
  echo "$prefix"
  exit 0
fi
if [ "${1:-}" = --cached ]; then
  echo "Qt for Windows is not built yet: $prefix" >&2
  exit 1
fi

# One build folder, which ninja resumes; a second run waits for the first rather than building into
# the same folder.
pristine=$(packaging/lib/qt-source.sh)/pristine
mkdir -p "$work"
exec 9>"$work.lock"
flock 9
if [ -x "$prefix/bin/qt-cmake" ]; then
  echo "$prefix"
  exit 0
fi
# Only a stopped build of this very folder resumes; any other starts from the pristine source.
# An earlier build's objects would not all be redone: ninja leaves a plugin linked against an
# import library whose exports have changed since, and the cache must hold what a first build
# gives, byte for byte.
if [ "$(cat "$build/for" 2>/dev/null)" != "$prefix" ]; then
  rm -rf "$src" "$build"
  cp -a "$pristine" "$src"
  while read -r name; do
    patch -d "$src" -p1 --quiet --forward <"$patches/$name" >&2
  done <"$patches/series"
  mkdir "$build"
  echo "$prefix" >"$build/for"
fi

SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$checkout/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >&2
cmake --build "$build" -j"$(nproc)" >&2
rm -rf "$prefix"
cmake --install "$build" >&2
echo "$prefix"
