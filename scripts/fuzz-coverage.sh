#!/bin/sh
# Line coverage of the fuzz targets' corpora: builds the targets with clang's
# source coverage (no sanitizers) in <coverage folder>, runs each once over
# every input of its corpus, and reports the lines reached per file of
# archive/, jobs/ and crypto/container_view.cpp (llvm-cov report).
# The corpus of a target is <fuzz build>/merged-<target>/ (what a long run
# of scripts/run-fuzz.sh leaves), else <fuzz build>/corpus-<target>/, and
# its part of the committed corpora (<fuzz build>/seed-corpora/<target>/,
# which run-fuzz.sh unpacks), where there is one.
# Usage: scripts/fuzz-coverage.sh [fuzz build folder] [coverage folder]
# The report is also written to <coverage folder>/report.txt.
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
fuzzbuild="${1:-$root/build-fuzz}"
cov="${2:-$root/build-fuzz-coverage}"
mkdir -p "$cov"
cov="$(cd "$cov" && pwd)"
fuzzbuild="$(cd "$fuzzbuild" && pwd)"
targets="archive_open_fuzzer decrypt_job_fuzzer test_list_fuzzer container_view_fuzzer settings_file_fuzzer encodings_fuzzer writer_round_trip_fuzzer cipher_stream_fuzzer fault_open_fuzzer zip64_sparse_fuzzer command_line_fuzzer inflate_differential_fuzzer"

CC=clang CXX=clang++ cmake -S "$root" -B "$cov" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLOMRE_FUZZ=ON -DLOMRE_SANITIZE=OFF -DLOMRE_BUILD_GUI=OFF -DLOMRE_BUILD_TESTS=OFF \
  "-DCMAKE_C_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
  "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" >/dev/null
built=""
for target in $targets; do
  if cmake --build "$cov" --target help | grep -q "^$target:"; then
    built="$built $target"
  fi
done
# shellcheck disable=SC2086
cmake --build "$cov" --target $built -j"${LOMRE_JOBS:-$(nproc)}"

rm -rf "$cov/profiles" && mkdir -p "$cov/profiles"
objects=""
for target in $built; do
  dirs=""
  corpus="$target"
  [ "$target" = inflate_differential_fuzzer ] && corpus=inflate
  if [ -d "$fuzzbuild/merged-$target" ]; then
    dirs="$fuzzbuild/merged-$target"
  elif [ -d "$fuzzbuild/corpus-$corpus" ]; then
    dirs="$fuzzbuild/corpus-$corpus"
  fi
  if [ -d "$fuzzbuild/seed-corpora/$target" ]; then
    dirs="$dirs $fuzzbuild/seed-corpora/$target"
  fi
  [ -n "$dirs" ] || continue
  # shellcheck disable=SC2086
  LLVM_PROFILE_FILE="$cov/profiles/$target-%p.profraw" "$cov/bin/$target" -runs=0 \
    -rss_limit_mb=4096 $dirs >"$cov/log-$target" 2>&1 || echo "fuzz-coverage: $target stopped (see $cov/log-$target)" >&2
  # llvm-cov takes the first program alone, the others with -object.
  objects="${objects:+$objects -object=}$cov/bin/$target"
done
llvm-profdata merge -sparse "$cov"/profiles/*.profraw -o "$cov/all.profdata"
# shellcheck disable=SC2086
llvm-cov report $objects -instr-profile="$cov/all.profdata" \
  "$root/archive" "$root/jobs" "$root/crypto/container_view.cpp" | tee "$cov/report.txt"
