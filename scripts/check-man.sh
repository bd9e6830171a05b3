#!/usr/bin/env bash
# Renders manual pages as man does for an 80-column terminal and fails on any
# warning. Arguments: pages (plain or gzipped); none means docs/man/*.1.
# Exits 77 (a skipped test) when man is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v man >/dev/null; then
  echo "check-man: man is not installed (package man-db)" >&2
  exit 77
fi
if [ $# -eq 0 ]; then
  set -- docs/man/*.1
fi
status=0
for page in "$@"; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "check-man: $page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
