#!/usr/bin/env bash
# Builds the Debian package orv-lomre: a release build of both programs with
# Debian's hardening flags, without tests, packed by CPack. Prints the path of
# the .deb file on its last line.
#
#   scripts/build-deb.sh [BUILD_DIR]     (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

# The compiler and linker flags every Debian package is built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS

# Every configure starts afresh, so the flags above always apply.
rm -f "$build/CMakeCache.txt"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOMRE_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"${LOMRE_JOBS:-$(nproc)}"
rm -f "$build"/orv-lomre_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/orv-lomre_*.deb
