#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's qt6-base source with MinGW-w64, once, into a cache
# folder outside the checkout, and prints that folder. Later runs find it there and return at once.
# The DLLs are the same bytes wherever and whenever they are built: no build path, no link time.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

scripts/setup.sh qt6-base-dev-tools g++-mingw-w64-x86-64-posix ninja-build dpkg-dev >&2
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools | sed 's/[+-].*//')
cache=${QUORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorix}
# A change to how Qt is built is a new folder, never a stale one.
recipe=$(cat "$0" cmake/mingw-w64-x86_64.cmake | sha256sum | cut -c1-8)
prefix=$cache/qt-$qt_version-mingw64-$recipe
if [ -x "$prefix/bin/qt-cmake" ]; then
  echo "$prefix"
  exit 0
fi

# The source comes from Debian's archive, so it matches the host tools the cross build runs.
sources=/etc/apt/sources.list.d/quorix-deb-src.sources
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
  sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources \
    | sed 's/^Types: deb$/Types: deb-src/' >"$sources"
  apt-get update -qq
fi

work=$cache/qt-build
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get source -qq --download-only qt6-base >&2 && dpkg-source -x --no-check ./*.dsc src >&2)

# Times inside the DLLs (rcc's, the compiler's) are the source's own; the PE header gets none.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$work/src/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH
prefix_map="-ffile-prefix-map=$work/src=/qtbase -ffile-prefix-map=$work/build=/qtbase-build"
no_timestamp=-Wl,--no-insert-timestamp

cmake -S "$work/src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$checkout/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=ON \
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" \
  -DCMAKE_SHARED_LINKER_FLAGS=$no_timestamp -DCMAKE_MODULE_LINKER_FLAGS=$no_timestamp \
  -DCMAKE_EXE_LINKER_FLAGS=$no_timestamp \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
  -DFEATURE_system_zlib=OFF -DFEATURE_icu=OFF >&2
cmake --build "$work/build" -j"$(nproc)" >&2
cmake --install "$work/build" >&2
rm -rf "$work"
echo "$prefix"
