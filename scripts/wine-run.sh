#!/usr/bin/env bash
# Runs a Windows program under Wine, as ctest does with the Windows build's
# tests: wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is the Wine prefix (made on first use). When no Wine server runs
# for it, one is started here, persistent for a minute after its last
# program, and the prefix's services are booted, all with no pipe of ours
# attached: a server or service started by the program itself would inherit
# its standard output and error and hold a caller's captured pipes open until
# it ends, and starting them for every program costs seconds.
# With LOMRE_WINE_GRAPHICS=null the prefix draws its windows nowhere: Wine's
# null display driver lets a program make windows, measure and click them
# with no X display at all (the Windows window's tests).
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
# The display driver is the desktop's, chosen when the prefix's desktop
# starts: it is set once, with the server stopped after it, while other
# programs for the prefix wait.
if [ -n "${LOMRE_WINE_GRAPHICS:-}" ]; then
  exec 9> "$prefix.lock"
  flock 9
  if ! grep -qs "^\"Graphics\"=\"$LOMRE_WINE_GRAPHICS\"" "$prefix/user.reg"; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$LOMRE_WINE_GRAPHICS" /f \
      </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
  fi
  flock -u 9
  exec 9>&-
fi
# Fails when a server runs already.
if wineserver -p60 </dev/null >/dev/null 2>&1; then
  wine wineboot </dev/null >/dev/null 2>&1
fi
exec wine "$@"
