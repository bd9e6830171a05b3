#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  - the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
#    with warnings as errors (build-asan/);
#  - the release build of both programs (build/);
#  - the Windows cross-build (build-windows/) and its tests under Wine, and
#    lomre.exe under Wine against the Linux lomre (same containers, exit
#    codes and messages);
#  - the Windows release zip and installer (dist/), the installer installed
#    into a fresh Wine prefix on a virtual display, used and uninstalled;
#  - a short bounded run of the fuzzers, and the view's fuzzer shown to find
#    a fault planted in a copy of the tree;
#  - clang-format, clang-tidy and the layer check over our sources.
# This is what CI runs.
#
#   scripts/test.sh --quick   builds only the sanitizer tree and runs every
#                             test but those labelled "slow"; no release
#                             build, Windows build, fuzzing or style check.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

# Builds use every core the process may use, or LOMRE_JOBS. The tests run
# at most four at a time unless LOMRE_JOBS says otherwise: several of them
# time a real process against a signal or a terminal, and the Zip64 cases
# each write files of several GiB.
cores=$(nproc)
jobs=${LOMRE_JOBS:-$cores}
test_jobs=${LOMRE_JOBS:-$((cores < 4 ? cores : 4))}

# Every stage, in order, with what became of it; the summary at the end (or
# when a stage fails) lists each one, so a stage that never ran is shown too.
stages=("dependencies" "release build" "sanitizer build" "tests" "Windows build and tests"
  "Linux and Windows side by side" "Windows installer" "fuzzing" "Debian package" "style")
if [ "$quick" -eq 1 ]; then
  stages=("dependencies" "sanitizer build" "tests")
fi
declare -A outcome=()
current=""
begin() {
  current=$1
  echo "== $1"
}
passed() {
  outcome[$current]="passed${1:+ ($1)}"
  current=""
}
summary() {
  local status=$?
  if [ -n "$current" ]; then
    outcome[$current]="failed"
  fi
  echo "== summary"
  local stage
  for stage in "${stages[@]}"; do
    printf '  %-32s %s\n' "$stage" "${outcome[$stage]:-not run}"
  done
  return "$status"
}
trap summary EXIT

begin "dependencies"
bash scripts/install-deps.sh test
passed

if [ "$quick" -eq 0 ]; then
  begin "release build"
  # The demo may have made this tree without tests: they are asked for here.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOMRE_WERROR=ON \
    -DLOMRE_BUILD_TESTS=ON >/dev/null
  cmake --build build -j"$jobs" --target lomre lomre-gui archive_bench
  passed
fi

begin "sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOMRE_WERROR=ON -DLOMRE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
passed

begin "tests"
echo "   (AddressSanitizer + UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
selection=()
if [ "$quick" -eq 1 ]; then selection=(-LE slow); fi
ctest_status=0
ctest --test-dir build-asan --output-on-failure -j"$test_jobs" --timeout 1500 "${selection[@]}" |
  tee build-asan/ctest.log || ctest_status=$?

# ctest's own summary line in log $1 ("NN% tests passed, F tests failed out
# of T"), as counts; $2 is ctest's exit code, $3 names the suite. With a
# fourth argument, skipped tests are counted apart from those that passed.
count_line() {
  local summary total failed skipped
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" |
    tail -n 1 || true)
  if [ -z "$summary" ]; then
    echo "$3: ctest ended with code $2 before its summary"
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  failed=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$summary")
  if [ -z "${4:-}" ]; then
    echo "$3: $((total - failed)) passed, $failed failed"
    return
  fi
  skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$1" || true)
  echo "$3: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
}

tests_line=$(count_line build-asan/ctest.log "$ctest_status" tests)
if [ "$ctest_status" -ne 0 ]; then
  echo "== tests failed"
  echo "$tests_line"
  exit 1
fi
passed "$tests_line"

if [ "$quick" -eq 0 ]; then
  begin "Windows build and tests"
  echo "   (mingw-w64, the tests under Wine)"
  windows_start=$SECONDS
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DLOMRE_WERROR=ON >/dev/null
  # The Wine server and the prefix's services start here, before ctest
  # captures anything (scripts/wine-run.sh).
  bash scripts/wine-run.sh "$PWD/build-windows/wine-prefix" wineboot </dev/null >/dev/null 2>&1
  # The window's tests have a prefix of their own, drawn by Wine's null
  # display driver (cmake/WindowsTests.cmake).
  LOMRE_WINE_GRAPHICS=null bash scripts/wine-run.sh "$PWD/build-windows/wine-prefix-windows" \
    wineboot </dev/null >/dev/null 2>&1
  cmake --build build-windows -j"$jobs"
  windows_status=0
  # A test that fails is run once more: Wine now and then loses a console
  # event sent to a child (the Ctrl+C cases), which then waits for the
  # timeout. The log shows every first failure.
  ctest --test-dir build-windows --output-on-failure -j"$test_jobs" --timeout 300 \
    --repeat until-pass:2 |
    tee build-windows/ctest.log || windows_status=$?
  windows_line=$(count_line build-windows/ctest.log "$windows_status" "Windows tests" skipped)
  echo "$windows_line ($((SECONDS - windows_start)) s)"
  if [ "$windows_status" -ne 0 ]; then
    echo "== Windows tests failed"
    exit 1
  fi
  passed "$windows_line"

  begin "Linux and Windows side by side"
  echo "   (lomre.exe under Wine)"
  bash scripts/check-windows-interop.sh build/bin/lomre build-windows/bin/lomre.exe
  passed

  begin "Windows installer"
  echo "   (the MSI in a fresh Wine prefix, on a virtual display)"
  installer_start=$SECONDS
  # Its last two lines name the zip and the installer.
  LOMRE_JOBS=$jobs bash scripts/build-windows.sh >build-windows/packed.txt
  mapfile -t packed < <(tail -n 2 build-windows/packed.txt)
  bash scripts/check-windows-install.sh "${packed[1]}" "${packed[0]}" build/bin/lomre
  passed "$((SECONDS - installer_start)) s"

  begin "fuzzing"
  echo "   (the archive reader)"
  LOMRE_FUZZ_SECONDS=${LOMRE_FUZZ_SECONDS:-60} bash scripts/run-fuzz.sh
  echo "   (the view's fuzzer finds a fault planted in a copy of the tree)"
  bash scripts/fuzz-planted-fault.sh 60
  passed

  begin "Debian package"
  bash scripts/check-deb.sh build-deb
  passed

  begin "style"
  bash scripts/check-style.sh build-asan
  passed
fi

echo "== all checks passed"
