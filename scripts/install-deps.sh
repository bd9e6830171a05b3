#!/usr/bin/env bash
# Installs the Debian packages a set of the project's scripts needs:
#
#   scripts/install-deps.sh [demo|test]     (default: test)
#
#   demo  building the two programs and running scripts/demo.sh: a compiler,
#         CMake, Qt, OpenSSL, zlib and ISA-L; no test tools.
#   test  everything scripts/test.sh calls besides: GoogleTest, clang and its
#         sanitizer runtime and symbolizer (llvm), the peers the tests compare
#         with (zip, unzip, 7z, bsdtar, Python), Xvfb and xdotool for the
#         window, lintian for the package, the Windows cross-build (mingw-w64
#         with POSIX threads, zlib, GoogleTest's sources) and Wine 64-bit to
#         run its tests (GnuTLS gives Wine's bcrypt AES), and wixl, msitools
#         and faketime for the installer.
# Idempotent: packages already present are not installed again, and the package
# lists are only refreshed when something is missing.
set -euo pipefail

set_name=${1:-test}

demo_packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libisal-dev libssl-dev openssl
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev libqt6svg6
)
test_packages=(
  "${demo_packages[@]}"
  clang clang-14 libclang-rt-14-dev llvm-14 clang-format clang-tidy
  libgtest-dev
  zip unzip python3 util-linux p7zip-full libarchive-tools strace
  xvfb xauth x11-apps imagemagick desktop-file-utils shared-mime-info
  time
  xdotool
  dpkg-dev lintian man-db libxml2-utils
  git file mount
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  wine64 wine libgnutls30 fonts-wine
  wixl msitools faketime
)

case "$set_name" in
  demo) packages=("${demo_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [demo|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present ($set_name)"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
