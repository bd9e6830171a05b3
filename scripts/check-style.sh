#!/usr/bin/env bash
# Checks our sources with clang-format and clang-tidy (configs at the top of
# the tree). Argument: a build folder with compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}

mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -E '^(app|archive|jobs|platform|signin|ui|tests|bench|fuzz)/')

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# clang-tidy looks at the layers' own code; the tests follow GoogleTest's
# macros, which the checks do not suit.
mapfile -t tidy < <(printf '%s\n' "${sources[@]}" | grep -E '^(app|archive|jobs|platform|signin|ui)/.*\.cpp$')
echo "clang-tidy: ${#tidy[@]} files"
printf '%s\n' "${tidy[@]}" | xargs -P "${LOMRE_JOBS:-2}" -n 4 \
  clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2>/dev/null
