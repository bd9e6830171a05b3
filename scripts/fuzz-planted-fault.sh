#!/bin/sh
# Shows that two fuzzers find real classes of fault, each in a copy of the
# tree with the fault planted, within a minute each:
# - the container view chains each window from 32 bytes back instead of 16:
#   container_view_fuzzer, from the sealed test archives, must report a
#   wrong read;
# - the extraction lets a failed write pass: fault_open_fuzzer, from its
#   seeds, must report an open that met the fault and said it was done.
# Usage: scripts/fuzz-planted-fault.sh [seconds, at most]
set -eu

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src"
tar -C "$root" --exclude='./.git' --exclude='./build*' -cf - . | tar -C "$work/src" -xf -
view="$work/src/crypto/container_view.cpp"
line='  const std::uint64_t readFrom = start == 0 ? 0 : start - kAesBlockSize;'
if ! grep -qF "$line" "$view"; then
  echo "fuzz-planted-fault: the line to plant the fault in is gone from crypto/container_view.cpp" >&2
  exit 1
fi
extraction="$work/src/archive/folder_extraction.cpp"
write_line='      throw ECantWriteUCF(target, error);'
if ! grep -qF "$write_line" "$extraction"; then
  echo "fuzz-planted-fault: the line to plant the fault in is gone from archive/folder_extraction.cpp" >&2
  exit 1
fi
sed -i 's/^  const std::uint64_t readFrom = start == 0 ? 0 : start - kAesBlockSize;$/  const std::uint64_t readFrom = start < 2 * kAesBlockSize ? (start == 0 ? 0 : start - kAesBlockSize) : start - 2 * kAesBlockSize;/' "$view"
sed -i 's/^      throw ECantWriteUCF(target, error);$/      (void)target;/' "$extraction"

build="$work/build"
CC=clang CXX=clang++ cmake -S "$work/src" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOMRE_FUZZ=ON -DLOMRE_SANITIZE=ON \
  -DLOMRE_BUILD_GUI=OFF -DLOMRE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target container_view_fuzzer fault_open_fuzzer -j"${LOMRE_JOBS:-$(nproc)}" >/dev/null

# The seeds of scripts/run-fuzz.sh: the test archives sealed with the
# fuzzer's fixed key.
key=30c952fab122c3f9759f02a6d95c3758b246b4fee239957b2d4fee46e26170c4
iv=36303238343035353631383730393436
mkdir -p "$work/corpus" "$work/seeds"
for zip in "$root"/tests/data/*.zip; do
  openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$zip" \
    -out "$work/seeds/$(basename "$zip" .zip).orvlomre"
done
# find <target> <what the finding says> <seed>...
find() {
  target="$1"
  finding="$2"
  shift 2
  rm -rf "$work/corpus" && mkdir -p "$work/corpus"
  if "$build/bin/$target" "$work/corpus" "$@" \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -artifact_prefix="$work/" >"$work/log" 2>&1; then
    echo "fuzz-planted-fault: $target ran $seconds s over the planted fault without a finding" >&2
    tail -5 "$work/log" >&2
    exit 1
  fi
  if ! grep -q "$finding" "$work/log"; then
    echo "fuzz-planted-fault: $target stopped, but not on the planted fault:" >&2
    tail -20 "$work/log" >&2
    exit 1
  fi
  grep -m1 -o "$target: .*" "$work/log"
  grep -m1 -E '^#[0-9]+' "$work/log" || true
  echo "fuzz-planted-fault: $target found it"
}

find container_view_fuzzer 'gives other bytes than the whole' "$work/seeds"
find fault_open_fuzzer 'an open that met the fault said it was done' "$root/tests/data/faults"
