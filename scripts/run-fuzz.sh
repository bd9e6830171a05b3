#!/bin/sh
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) and runs each for a
# bounded time: the archive reader over the hostile archives in tests/data,
# and the decrypting container view over the same archives sealed with the
# fuzzer's fixed key. The time is shared between the two.
# Usage: scripts/run-fuzz.sh [seconds in all] [build folder]
# The time is the first argument, else LOMRE_FUZZ_SECONDS, else 60 seconds.
# Inputs that crash are written to <build folder>/findings/.
set -eu

seconds="${1:-${LOMRE_FUZZ_SECONDS:-60}}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-$root/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOMRE_FUZZ=ON -DLOMRE_SANITIZE=ON \
  -DLOMRE_BUILD_GUI=OFF -DLOMRE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target archive_reader_fuzzer container_view_fuzzer -j2

findings="$build/findings"
mkdir -p "$findings"
half=$((seconds / 2))
[ "$half" -ge 1 ] || half=1

# The fuzzers add inputs to their corpora; the committed seeds stay as they are.
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/data/*.zip "$corpus"/
"$build/bin/archive_reader_fuzzer" "$corpus" \
  -max_total_time="$half" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1

# Key: SHA-256 of "pw"; the fixed vector of every container.
key=30c952fab122c3f9759f02a6d95c3758b246b4fee239957b2d4fee46e26170c4
iv=36303238343035353631383730393436
sealed="$build/corpus-container"
mkdir -p "$sealed"
for zip in "$root"/tests/data/*.zip; do
  openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$zip" \
    -out "$sealed/$(basename "$zip" .zip).orvlomre"
done
"$build/bin/container_view_fuzzer" "$sealed" \
  -max_total_time="$half" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1
