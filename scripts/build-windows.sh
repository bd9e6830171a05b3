#!/usr/bin/env bash
# Cross-builds the console program for 64-bit Windows (mingw-w64, static,
# Release, without tests) and packs the release zip:
#   dist/orv-lomre-<version>-windows-x64.zip
#     lomre.exe       stripped; imports only Windows' own DLLs
#     README.txt      for Windows users (packaging/windows/README.txt)
#     LICENSE.txt     the program's licence and the notices of every library
#                     linked into it (packaging/windows/LICENSE.txt)
# The text files get CR LF line ends. Prints the zip's path on its last line.
# The same sources give the same zip, byte for byte: every time in it is
# SOURCE_DATE_EPOCH, or else the last commit's time (from a checkout; an
# export without .git needs SOURCE_DATE_EPOCH), and lomre.exe holds no time
# stamp and no build path.
#
#   scripts/build-windows.sh [BUILD_DIR]     (default build-windows-release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows-release}
triple=x86_64-w64-mingw32

bash scripts/install-deps.sh >&2

version=$(sed -nE 's/^project\(OrvLomre VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "build-windows: no version in CMakeLists.txt's project()" >&2
  exit 1
fi

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
  epoch=$(git log -1 --format=%ct)
else
  echo "build-windows: no .git here to take the last commit's time from; set SOURCE_DATE_EPOCH" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH=$epoch

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DLOMRE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${LOMRE_JOBS:-$(nproc)}" --target lomre >&2

stage=$(mktemp -d "${TMPDIR:-/tmp}/lomre-windows.XXXXXX")
trap 'rm -rf "$stage"' EXIT
"$triple-strip" -o "$stage/lomre.exe" "$build/bin/lomre.exe"

# The program must run on a bare Windows: every DLL it imports is one of
# the system's own.
system_dlls='^(KERNEL32|bcrypt|CRYPT32|msvcrt|ADVAPI32|USER32|SHELL32|ntdll|api-ms-win-.*)\.dll$'
mapfile -t dlls < <("$triple-objdump" -p "$stage/lomre.exe" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p')
for dll in "${dlls[@]}"; do
  if ! grep -qiE "$system_dlls" <<<"$dll"; then
    echo "build-windows: lomre.exe imports $dll, which Windows does not have" >&2
    exit 1
  fi
done
echo "lomre.exe imports: ${dlls[*]}" >&2

# The application manifest (longPathAware, asInvoker) is in its resources.
if ! "$triple-objdump" -p "$stage/lomre.exe" | grep -qE 'Entry: ID: 0x0*18,'; then
  echo "build-windows: lomre.exe has no manifest resource" >&2
  exit 1
fi

sed 's/\r*$/\r/' packaging/windows/README.txt >"$stage/README.txt"
sed 's/\r*$/\r/' packaging/windows/LICENSE.txt >"$stage/LICENSE.txt"

# Every file with the same time and mode, and zip stores no extra fields.
chmod 0644 "$stage"/*
touch -d "@$epoch" "$stage"/*

mkdir -p dist
zip_path=$PWD/dist/orv-lomre-$version-windows-x64.zip
rm -f "$zip_path"
(cd "$stage" && TZ=UTC zip -X -q -9 "$zip_path" lomre.exe README.txt LICENSE.txt)
echo "$zip_path"
