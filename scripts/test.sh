#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  - the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
#    with warnings as errors (build-asan/);
#  - the release build of both programs (build/);
#  - a short bounded run of the archive fuzzer;
#  - clang-format, clang-tidy and the layer check over our sources.
# This is what CI runs.
#
#   scripts/test.sh --quick   builds only the sanitizer tree and runs every
#                             test but those labelled "slow"; no release
#                             build, fuzzing or style check.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

jobs=${LOMRE_JOBS:-2}

bash scripts/install-deps.sh

if [ "$quick" -eq 0 ]; then
  echo "== release build"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOMRE_WERROR=ON >/dev/null
  cmake --build build -j"$jobs" --target lomre lomre-gui archive_bench
fi

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOMRE_WERROR=ON -DLOMRE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"

echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
selection=()
if [ "$quick" -eq 1 ]; then selection=(-LE slow); fi
ctest_status=0
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1500 "${selection[@]}" |
  tee build-asan/ctest.log || ctest_status=$?

# ctest's own summary line: "NN% tests passed, F tests failed out of T".
count_line() {
  local summary total failed
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' build-asan/ctest.log |
    tail -n 1 || true)
  if [ -z "$summary" ]; then
    echo "tests: ctest ended with code $ctest_status before its summary"
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  failed=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$summary")
  echo "tests: $((total - failed)) passed, $failed failed"
}

if [ "$ctest_status" -ne 0 ]; then
  echo "== tests failed"
  count_line
  exit 1
fi

if [ "$quick" -eq 0 ]; then
  echo "== fuzzing the archive reader"
  LOMRE_FUZZ_SECONDS=${LOMRE_FUZZ_SECONDS:-60} bash scripts/run-fuzz.sh

  echo "== style"
  bash scripts/check-style.sh build-asan
fi

echo "== all checks passed"
count_line
