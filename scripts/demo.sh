#!/usr/bin/env bash
# Installs what is missing, builds both programs, then seals a few sample
# files into a container with the console build, opens the container into a
# new folder and shows that every file came back identical.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what the two programs need: no tests, no Windows cross-build.
bash scripts/install-deps.sh demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOMRE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"${LOMRE_JOBS:-$(nproc)}" --target lomre lomre-gui

work=$(mktemp -d "${TMPDIR:-/tmp}/lomre-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sample" "$work/opened"

printf 'Kjære leser,\nher er et brev som skal forsegles.\n' > "$work/sample/brev.txt"
head -c 3000000 /dev/urandom > "$work/sample/bilde.bin"
printf 'Søknad om permisjon\n' > "$work/sample/Søknad.txt"

password='demo-passord'
container="$work/sample.orvlomre"
lomre=build/bin/lomre

# Runs lomre and prints its exit code; a failure still ends the demo.
run_lomre() {
  local code=0
  "$lomre" "$@" || code=$?
  echo "exit code $code"
  return "$code"
}

echo "-- sealing:"
ls -l "$work/sample"
run_lomre -encrypt "-password=$password" \
  "-files=$work/sample/brev.txt;$work/sample/bilde.bin;$work/sample/Søknad.txt" \
  "-to_file=$container"
echo "container: $(stat -c %s "$container") bytes"

echo "-- opening into $work/opened:"
run_lomre -decrypt "-password=$password" "-file=$container" "-to_folder=$work/opened"
ls -l "$work/opened"

echo "-- comparing:"
for f in brev.txt bilde.bin Søknad.txt; do
  cmp "$work/sample/$f" "$work/opened/$f"
  echo "identical: $f"
done

echo "-- a wrong password is refused:"
set +e
"$lomre" -decrypt -password=wrong "-file=$container" "-to_folder=$work/wrong"
echo "exit code $? (2 means the container could not be opened)"
