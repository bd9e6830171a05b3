#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need,
# the Windows cross-build (mingw-w64 with POSIX threads, zlib, GoogleTest's
# sources) and Wine 64-bit to run its tests (GnuTLS gives Wine's bcrypt AES).
# Idempotent: packages already present are not installed again, and the package
# lists are only refreshed when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang clang-14 libclang-rt-14-dev clang-format clang-tidy
  zlib1g-dev libisal-dev libssl-dev openssl libgtest-dev
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev
  zip unzip python3 util-linux p7zip-full libarchive-tools strace
  xvfb xauth x11-apps imagemagick desktop-file-utils shared-mime-info
  time
  xdotool libqt6svg6
  dpkg-dev lintian man-db libxml2-utils
  git file mount
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  wine64 wine libgnutls30
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
