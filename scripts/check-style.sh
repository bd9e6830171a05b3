#!/usr/bin/env bash
# Checks our sources with clang-format and clang-tidy (configs at the top of
# the tree), that no layer includes one above it, that only platform/
# reaches the operating system, and that every file docs/architecture.md
# names is in the tree. Argument: a build folder with compile_commands.json.
# Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-style: no $build/compile_commands.json; configure $build with CMake first" >&2
  exit 1
fi

# Our sources: the files git tracks in a clone; in a tree without git (an
# export made with `git archive`, or no git installed), every source in the
# layers' folders. Each check below fails when it is left with nothing to
# check, so a tree it cannot list never passes.
folders=(app archive crypto interfaces jobs platform signin window ui ui_win32 tests bench fuzz)
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h' |
    grep -E "^($(IFS='|'; echo "${folders[*]}"))/")
else
  mapfile -t sources < <(find "${folders[@]}" -path fuzz/corpus-work -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print 2>/dev/null | LC_ALL=C sort)
fi

# Stops the check named $1 when its list, $2, is empty.
require_files() {
  if (($2 == 0)); then
    echo "$1: no files to check" >&2
    exit 1
  fi
}

# The layers from the bottom up. A file may include its own layer and any
# layer of a lower rank; layers of the same rank do not include each other.
#   1 platform    the only code that calls the OS
#   1 interfaces  what the layers above hand each other (progress, prompts)
#   2 archive     ZIP on zlib
#   2 crypto      the cipher component on OpenSSL
#   3 jobs        the container and the two jobs
#   3 signin      the password gate and the settings file
#   4 app         the console program's options
#   4 window      what the main window does, without a toolkit
#   5 ui          the windows (Qt)
#   5 ui_win32    the windows (the Windows API)
# tests/<layer>/ is held to the rank of its layer. The programs' entry
# points (app/main_*.cpp) put the layers together and may include any, and
# so may tests/program/, which runs the programs.
declare -A rank=([platform]=1 [interfaces]=1 [archive]=2 [crypto]=2 [jobs]=3 [signin]=3
  [app]=4 [window]=4 [ui]=5 [ui_win32]=5)
echo "layers: ${#sources[@]} files"
require_files layers "${#sources[@]}"
upward=0
for file in "${sources[@]}"; do
  [[ $file == app/main_*.cpp ]] && continue
  layer=${file#tests/}
  layer=${layer%%/*}
  [[ -n ${rank[$layer]:-} ]] || continue
  while IFS= read -r included; do
    target=${included%%/*}
    [[ -n ${rank[$target]:-} && $target != "$layer" ]] || continue
    if ((rank[$target] >= rank[$layer])); then
      echo "$file includes $included: $target is not below $layer" >&2
      upward=1
    fi
  done < <(sed -nE 's/^#include "([a-z_]+\/[^"]+)".*/\1/p' "$file")
done
if ((upward)); then
  exit 1
fi

# Only platform/ asks the operating system: the layers above it hold no
# test of which system they are built for, and include no system header,
# only the C++ library's (<string>, <cstdio>) and their own libraries':
# zlib and ISA-L in archive/, OpenSSL in crypto/, Qt in ui/ and in the
# window's entry point (app/main_gui.cpp), the Windows API's windows in
# ui_win32/ and in its entry point (app/main_gui_win32.cpp). The one exception is CNG, the
# cipher's library in the Windows build (crypto/cng_library.cpp), which
# comes with the system.
mapfile -t above < <(printf '%s\n' "${sources[@]}" |
  grep -E '^(app|archive|crypto|interfaces|jobs|signin|window|ui|ui_win32)/')
echo "system edges: ${#above[@]} files"
require_files "system edges" "${#above[@]}"
system_tests='\b(_WIN32|_WIN64|__MINGW32__|__MINGW64__|_MSC_VER|__CYGWIN__|__linux__|__unix__|__APPLE__)\b'
found=$(grep -nE "$system_tests" "${above[@]}" || true)
if [ -n "$found" ]; then
  sed 's/$/   <- a test of the system; system differences belong in platform\//' <<<"$found" >&2
  exit 1
fi
system_include=0
for file in "${above[@]}"; do
  layer=${file%%/*}
  allowed='[a-z_]+'  # the C++ library
  case $layer in
    archive) allowed+='|zlib\.h|isa-l/[^>]+' ;;
    crypto) allowed+='|openssl/[^>]+' ;;
  esac
  [[ $layer == ui || $file == app/main_gui.cpp ]] && allowed+='|Q[A-Za-z]*|Qt[A-Za-z]*/[^>]+'
  [[ $file == crypto/cng_library.cpp ]] && allowed+='|windows\.h|bcrypt\.h|wincrypt\.h'
  [[ $layer == ui_win32 || $file == app/main_gui_win32.cpp ]] &&
    allowed+='|windows\.h|commctrl\.h|shellapi\.h|objbase\.h|shobjidl\.h'
  while IFS= read -r line; do
    echo "$file:$line   <- a system header; the system is reached through platform/" >&2
    system_include=1
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file" |
    grep -vE "#[[:space:]]*include[[:space:]]*<($allowed)>" || true)
done
if ((system_include)); then
  exit 1
fi

# The tests are split the same way: a case for one system alone sits in the
# posix/ or win32/ folder beside its layer's shared cases, and a value that
# differs between the systems comes from tests/support/<system>/; the shared
# test files hold no test of the system.
mapfile -t shared_tests < <(printf '%s\n' "${sources[@]}" | grep -E '^tests/' |
  grep -vE '/(posix|win32)/')
echo "shared tests: ${#shared_tests[@]} files"
require_files "shared tests" "${#shared_tests[@]}"
found=$(grep -nE "$system_tests" "${shared_tests[@]}" || true)
if [ -n "$found" ]; then
  sed 's/$/   <- a test of the system; such cases belong in posix\/ or win32\//' <<<"$found" >&2
  exit 1
fi

# The architecture page sends a newcomer to files by name: every path it
# names in backquotes (a folder and a file with one of our extensions) is
# in the tree, and every bare file name is somewhere in it.
page=docs/architecture.md
mapfile -t named < <(grep -oE '`[A-Za-z0-9_./-]+\.(cpp|h|sh|cmake|md|ts|py|json|txt)`' "$page" |
  tr -d '`' | LC_ALL=C sort -u)
echo "paths in $page: ${#named[@]}"
require_files "paths in $page" "${#named[@]}"
missing_path=0
for name in "${named[@]}"; do
  if [[ $name == */* ]]; then
    [ -e "$name" ] && continue
  elif [ -n "$(find . -path ./.git -prune -o -path './build*' -prune -o -name "$name" -print -quit)" ]; then
    continue
  fi
  echo "$page: \`$name\` is not in the tree" >&2
  missing_path=1
done
if ((missing_path)); then
  exit 1
fi

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# clang-tidy looks at the layers' own code; the tests follow GoogleTest's
# macros, which the checks do not suit. Its findings count as errors
# (.clang-tidy); only the "N warnings generated." counts go unshown.
mapfile -t candidates < <(printf '%s\n' "${sources[@]}" |
  grep -E '^(app|archive|crypto|interfaces|jobs|platform|signin|window|ui|ui_win32)/.*\.cpp$')
# A file that only the Windows build compiles (platform/win32/*.cpp,
# crypto/cng_library.cpp) is in no compile database of a Linux build; it is
# checked against the Windows build's (build-windows/, scripts/test.sh makes
# it), as clang for the mingw-w64 target with the cross compiler's C++
# headers, or named and left out when there is no such build. Stand-ins for
# Windows units still to come (platform/win32/pending_*.cpp) are not checked:
# they go when the units arrive.
tidy=()
windows_tidy=()
windows_build=build-windows
for file in "${candidates[@]}"; do
  if [[ $file == platform/win32/pending_*.cpp ]]; then
    echo "clang-tidy: $file stands in for units still to come; left out"
  elif grep -qF "\"file\": \"$PWD/$file\"" "$build/compile_commands.json"; then
    tidy+=("$file")
  elif [ -f "$windows_build/compile_commands.json" ] &&
    grep -qF "\"file\": \"$PWD/$file\"" "$windows_build/compile_commands.json"; then
    windows_tidy+=("$file")
  else
    echo "clang-tidy: $file is in no build here; left out"
  fi
done
if ((${#windows_tidy[@]} > 0)); then
  echo "clang-tidy (Windows build): ${#windows_tidy[@]} files"
  windows_args=(--extra-arg=--target=x86_64-w64-mingw32)
  while IFS= read -r dir; do
    windows_args+=("--extra-arg=-isystem$dir")
  done < <(x86_64-w64-mingw32-g++-posix -xc++ -E -v - </dev/null 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list/p' | sed -n 's/^ \(.*c++.*\)$/\1/p')
  clang-tidy -p "$windows_build" --quiet --warnings-as-errors='*' \
    --extra-arg=-Wno-unknown-warning-option "${windows_args[@]}" "${windows_tidy[@]}" \
    2> >(grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2)
fi
echo "clang-tidy: ${#tidy[@]} files"
require_files clang-tidy "${#tidy[@]}"
printf '%s\n' "${tidy[@]}" | xargs -P "${LOMRE_JOBS:-$(nproc)}" -n 4 \
  clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
  --extra-arg=-Wno-unknown-warning-option \
  2> >(grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2)
