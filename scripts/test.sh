#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  - the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
#    with warnings as errors (build-asan/);
#  - the release build of both programs (build/);
#  - a short bounded run of the archive fuzzer;
#  - clang-format and clang-tidy over our sources.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${LOMRE_JOBS:-2}

bash scripts/install-deps.sh

echo "== release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOMRE_WERROR=ON >/dev/null
cmake --build build -j"$jobs" --target lomre lomre-gui archive_bench

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOMRE_WERROR=ON -DLOMRE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"

echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1500 | tee build-asan/ctest.log
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' build-asan/ctest.log | tail -n 1)

if [ -x scripts/run-fuzz.sh ]; then
  echo "== fuzzing the archive reader"
  LOMRE_FUZZ_SECONDS=${LOMRE_FUZZ_SECONDS:-60} bash scripts/run-fuzz.sh
fi

echo "== Debian package"
bash scripts/check-deb.sh build-deb

echo "== style"
bash scripts/check-style.sh build-asan

total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$summary")
echo "== all checks passed"
echo "tests: $((total - failed)) passed, $failed failed"
