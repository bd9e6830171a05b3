#!/usr/bin/env bash
# Checks our sources with clang-format and clang-tidy (configs at the top of
# the tree), and that no layer includes one above it. Argument: a build
# folder with compile_commands.json. Fails on any finding.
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
folders=(app archive crypto interfaces jobs platform signin ui tests bench fuzz)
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
#   5 ui          the windows (Qt)
# tests/<layer>/ is held to the rank of its layer. The programs' entry
# points (app/main_*.cpp) put the layers together and may include any.
declare -A rank=([platform]=1 [interfaces]=1 [archive]=2 [crypto]=2 [jobs]=3 [signin]=3
  [app]=4 [ui]=5)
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

# The window (ui/) and the password gate (signin/) are built for Windows from
# the same sources, so they reach the system through platform/ and Qt only:
# no POSIX or Linux header.
posix_headers='unistd|fcntl|dirent|termios|termio|pwd|grp|signal|spawn|poll|pty|iconv|langinfo'
posix_headers+='|dlfcn|pthread|libgen|fnmatch|glob|utime|utmp|syslog|netdb|sched|semaphore'
posix_headers+='|strings|wordexp|ftw|aio|mqueue|regex|nl_types|err|error|paths|mntent|shadow'
posix_includes='^[[:space:]]*#[[:space:]]*include[[:space:]]*<'
posix_includes+="(($posix_headers)\\.h|(sys|linux|asm|netinet|arpa)/[^>]*)>"
mapfile -t portable < <(printf '%s\n' "${sources[@]}" | grep -E '^(ui|signin)/')
echo "portable includes: ${#portable[@]} files"
require_files "portable includes" "${#portable[@]}"
found=$(grep -nE "$posix_includes" "${portable[@]}" || true)
if [ -n "$found" ]; then
  sed 's/$/   <- a POSIX header; ui\/ and signin\/ are built for Windows too/' <<<"$found" >&2
  exit 1
fi

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# clang-tidy looks at the layers' own code; the tests follow GoogleTest's
# macros, which the checks do not suit. Its findings count as errors
# (.clang-tidy); only the "N warnings generated." counts go unshown.
mapfile -t candidates < <(printf '%s\n' "${sources[@]}" |
  grep -E '^(app|archive|crypto|interfaces|jobs|platform|signin|ui)/.*\.cpp$')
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
