#!/usr/bin/env bash
# Cross-builds the programs for 64-bit Windows (mingw-w64, static, Release,
# without tests) and packs the release zip and the installer:
#   dist/orv-lomre-<version>-windows-x64.zip
#     lomre-gui.exe           the window (where the build has it)
#     lomre.exe               the console program
#     lomre-set-password.exe  sets the window's password check
#     README.txt              for Windows users (packaging/windows/README.txt)
#     LICENSE.txt             the program's licence and the notices of every
#                             library linked into it (packaging/windows/LICENSE.txt)
#   dist/orv-lomre-<version>-windows-x64.msi
#     the same files under %ProgramFiles%\Orv Lomre, the Start menu's
#     shortcuts and the .orvlomre file type (packaging/windows/orv-lomre.wxs,
#     built by wixl)
# Every program is stripped and imports only Windows' own DLLs. The text
# files get CR LF line ends. Prints the zip's path and then the installer's
# on the last two lines.
# The same sources give the same zip and installer, byte for byte: every
# time in them is SOURCE_DATE_EPOCH, or else the last commit's time (from a
# checkout; an export without .git needs SOURCE_DATE_EPOCH), the programs
# hold no time stamp and no build path, and the installer's codes come from
# the version and that time.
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
# The window where this build has it (its own view of the window core).
programs=(lomre lomre-set-password)
if cmake --build "$build" --target help | grep -q '^lomre-gui:'; then
  programs=(lomre-gui "${programs[@]}")
fi
cmake --build "$build" -j"${LOMRE_JOBS:-$(nproc)}" --target "${programs[@]}" >&2

stage=$(mktemp -d "${TMPDIR:-/tmp}/lomre-windows.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Each program must run on a bare Windows: every DLL it imports is one of
# the system's own; and each has its application manifest (longPathAware,
# asInvoker; the window's also its DPI awareness) in its resources.
system_dlls='^(KERNEL32|bcrypt|CRYPT32|msvcrt|ADVAPI32|USER32|GDI32|SHELL32|ole32|OLEAUT32|COMCTL32|COMDLG32|UxTheme|dwmapi|SHLWAPI|SHCORE|ntdll|api-ms-win-.*)\.dll$'
for program in "${programs[@]}"; do
  exe=$program.exe
  "$triple-strip" -o "$stage/$exe" "$build/bin/$exe"
  mapfile -t dlls < <("$triple-objdump" -p "$stage/$exe" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p')
  for dll in "${dlls[@]}"; do
    if ! grep -qiE "$system_dlls" <<<"$dll"; then
      echo "build-windows: $exe imports $dll, which Windows does not have" >&2
      exit 1
    fi
  done
  echo "$exe imports: ${dlls[*]}" >&2
  if ! "$triple-objdump" -p "$stage/$exe" | grep -qE 'Entry: ID: 0x0*18,'; then
    echo "build-windows: $exe has no manifest resource" >&2
    exit 1
  fi
done

sed 's/\r*$/\r/' packaging/windows/README.txt >"$stage/README.txt"
sed 's/\r*$/\r/' packaging/windows/LICENSE.txt >"$stage/LICENSE.txt"

# Every file with the same time and mode, and zip stores no extra fields.
chmod 0644 "$stage"/*
touch -d "@$epoch" "$stage"/*

mkdir -p dist
files=()
for program in "${programs[@]}"; do files+=("$program.exe"); done
files+=(README.txt LICENSE.txt)
zip_path=$PWD/dist/orv-lomre-$version-windows-x64.zip
rm -f "$zip_path"
(cd "$stage" && TZ=UTC zip -X -q -9 "$zip_path" "${files[@]}")

# The installer. wixl stamps the package with the clock and a random package
# code: the clock is held at the epoch (faketime) and the code, like the
# product code, is derived from what the package holds.
with_window=no
if [ "${programs[0]}" = lomre-gui ]; then with_window=yes; fi
read -r product_code package_code < <(python3 -c '
import sys, uuid
ns = uuid.UUID("7699f662-e39d-5298-bcd5-88b04514034d")
version, epoch, window = sys.argv[1:]
print(str(uuid.uuid5(ns, "product " + version)).upper(),
      str(uuid.uuid5(ns, "package %s %s %s" % (version, epoch, window))).upper())
' "$version" "$epoch" "$with_window")
msi_path=$PWD/dist/orv-lomre-$version-windows-x64.msi
rm -f "$msi_path"
frozen=$(TZ=UTC date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
# wixl takes the files' paths relative to the folder it runs in.
wxs=$PWD/packaging/windows/orv-lomre.wxs
(cd "$stage" && TZ=UTC faketime "$frozen" wixl -a x64 -D Version="$version" \
  -D ProductCode="$product_code" -D PackageCode="$package_code" -D Stage=. \
  -D WithWindow="$with_window" -o "$msi_path" "$wxs")
TZ=UTC faketime "$frozen" msibuild "$msi_path" -s "Orv Lomre $version" "Orv Lomre" "x64;1033" \
  "{$package_code}"
echo "$zip_path"
echo "$msi_path"
