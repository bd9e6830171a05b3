#!/bin/sh
# Shows that the writer round-trip target's stand-in for `zip -6` (zlib at
# level 6 on each file, one raw Deflate stream) agrees with the real zip:
# runs the target once over its seeds (tests/data/writer and its part of
# the committed corpora) with LOMRE_FUZZ_REAL_ZIP set, so that it also runs
# `zip -6` on the files of every input, and sums up, for the inputs of more
# than 64 KiB, how far apart the stand-in and zip are, and this archive
# against both. The target stops on a stand-in more than 1 % away from zip.
# Usage: scripts/fuzz-zip-stand-in.sh [fuzz build folder]
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
build="$(cd "$build" && pwd)"
target="$build/bin/writer_round_trip_fuzzer"
if [ ! -x "$target" ]; then
  echo "fuzz-zip-stand-in: build the fuzz targets first (scripts/run-fuzz.sh)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tar -xzf "$root/tests/data/fuzz-corpora.tar.gz" -C "$work" ./writer_round_trip_fuzzer
status=0
(cd "$work" && LOMRE_FUZZ_REAL_ZIP=1 "$target" -runs=0 "$root/tests/data/writer" \
  "$work/writer_round_trip_fuzzer" >"$work/log" 2>&1) || status=$?
grep 'writer_round_trip_fuzzer: ' "$work/log" || true
# zip-stand-in: files F ours O stand-in S zip-6 Z (data D)
grep '^zip-stand-in:' "$work/log" | awk '
  $3 > 65536 {
    n++
    r = $7 / $9; if (n == 1 || r > hi) hi = r; if (n == 1 || r < lo) lo = r
    o = $5 / $9; if (n == 1 || o > ohi) ohi = o
    s = $5 / $7; if (n == 1 || s > shi) shi = s
  }
  END {
    printf "inputs over 64 KiB: %d\n", n
    printf "stand-in / zip -6 (whole archives): %.5f to %.5f\n", lo, hi
    printf "this archive / zip -6: at most %.5f\n", ohi
    printf "this archive / stand-in: at most %.5f\n", shi
  }'
exit "$status"
