#!/usr/bin/env bash
# Runs a Windows program under Wine, as ctest does with the Windows build's
# tests: wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is the Wine prefix (made on first use). When no Wine server runs
# for it, one is started here, persistent for a minute after its last
# program, and the prefix's services are booted, all with no pipe of ours
# attached: a server or service started by the program itself would inherit
# its standard output and error and hold a caller's captured pipes open until
# it ends, and starting them for every program costs seconds.
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer on the prefix's first use.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine decodes the command line by the locale, and takes the time zone once,
# when its server starts.
export LC_ALL=C.UTF-8
export TZ=${TZ:-UTC}

mkdir -p "$prefix"
# Fails when a server runs already.
if wineserver -p60 </dev/null >/dev/null 2>&1; then
  wine wineboot </dev/null >/dev/null 2>&1
fi
exec wine "$@"
