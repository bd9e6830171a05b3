#!/usr/bin/env bash
# Installs the Debian package on this machine and checks what installing does
# beyond the files: the message after installing, the group orv-lomre, the
# system settings file lomre-set-password writes (0640, root:orv-lomre, not
# readable by others), and that a purge removes that file. Needs root and a
# machine without Orv Lomre installed; it purges the package at the end.
#
#   scripts/check-deb-install.sh [BUILD_DIR]     (default build-deb; builds the package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
settings=/etc/xdg/orv-lomre/lomre-gui.ini

fail() {
  echo "check-deb-install: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || { echo "check-deb-install: needs root; skipped" >&2; exit 77; }
if dpkg-query -W -f='${Status}' orv-lomre 2>/dev/null | grep -q installed; then
  fail "orv-lomre is installed already; this check installs and purges it"
fi
[ ! -e "$settings" ] || fail "$settings exists already"

deb=$(bash scripts/build-deb.sh "$build" | tail -n 1)
getent group orv-lomre >/dev/null && fail "the group orv-lomre exists already"
# The purge keeps the group, as packages do; this check takes it away again,
# so the machine is as it was.
cleanup() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orv-lomre >/dev/null 2>&1 || true
  if getent group orv-lomre >/dev/null; then groupdel orv-lomre; fi
}
trap cleanup EXIT

message=$(DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$(realpath -- "$deb")" 2>&1) ||
  fail "installing failed: $message"
grep -qF 'sudo lomre-set-password' <<<"$message" || fail "no message after installing: $message"
getent group orv-lomre >/dev/null || fail "the group orv-lomre was not made"

printf 'Pass\303\270rd\n' | lomre-set-password 2>/dev/null
[ "$(stat -c '%a %U %G' "$settings")" = "640 root orv-lomre" ] ||
  fail "the system settings file is $(stat -c '%a %U %G' "$settings")"
if setpriv --reuid=65534 --regid=65534 --clear-groups cat "$settings" >/dev/null 2>&1; then
  fail "a user outside the group reads $settings"
fi
echo "check-deb-install: $settings is $(stat -c '%a %U:%G' "$settings")"

# Installing again leaves a set password alone and says nothing of it.
again=$(DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$(realpath -- "$deb")" 2>&1)
if grep -qF 'sudo lomre-set-password' <<<"$again"; then
  fail "the message came again with a password set"
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orv-lomre >/dev/null
[ ! -e "$settings" ] || fail "the purge left $settings"
[ ! -e "$(dirname "$settings")" ] || fail "the purge left $(dirname "$settings")"
getent group orv-lomre >/dev/null || fail "the purge took the group away"
echo "check-deb-install: installed, set, purged"
