#!/bin/sh
# Builds the archive reader fuzzer with clang (libFuzzer, ASan, UBSan) and
# runs it for a bounded time over the hostile archives in tests/data.
# Usage: scripts/run-fuzz.sh [seconds] [build folder]
# The time is the first argument, else LOMRE_FUZZ_SECONDS, else 60 seconds.
# Inputs that crash are written to <build folder>/findings/.
set -eu

seconds="${1:-${LOMRE_FUZZ_SECONDS:-60}}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-$root/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOMRE_FUZZ=ON -DLOMRE_SANITIZE=ON \
  -DLOMRE_BUILD_GUI=OFF -DLOMRE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target archive_reader_fuzzer -j2

# The fuzzer adds inputs to its corpus; the committed seeds stay as they are.
corpus="$build/corpus"
findings="$build/findings"
mkdir -p "$corpus" "$findings"
cp "$root"/tests/data/*.zip "$corpus"/

"$build/bin/archive_reader_fuzzer" "$corpus" \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1
