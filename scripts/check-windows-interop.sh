#!/usr/bin/env bash
# Runs the Linux `lomre` and `lomre.exe` under Wine on the same files and
# compares what they do, as a table (also written to build-windows/interop.txt):
#  - the same files, times, password and LOMRE_THREADS=2 give byte-identical
#    containers, and each program opens the other's into identical files;
#  - the same for passwords with "ø" (Windows-1252) and "Ω" (UTF-8);
#  - every exit code from 0 to 5, with the same standard output bytes and
#    the same reason on standard error;
#  - Ctrl+C in the middle of a seal and of an open leaves no temporary file
#    and no partial output, and no folder the open made;
#  - names Windows treats specially (sealed on Linux): Linux opens them as
#    plain names, lomre.exe refuses each with exit code 2 and the folder
#    unchanged; two names that differ in letter case leave the later entry;
#  - folder paths of 300 and 1,000 characters both ways, and a target
#    folder with a trailing blank;
#  - -list of "blåbær.txt" and "Ωmega.txt" to a pipe: the same UTF-8 bytes;
#  - the time of each on a larger seal and open (for information only).
# Fails on any difference.
#
#   scripts/check-windows-interop.sh [LINUX_LOMRE] [LOMRE_EXE]
#     (default build/bin/lomre and build-windows/bin/lomre.exe)
# LOMRE_INTEROP_MIB sets the size of the timed data set (default 64 MiB of
# text and 64 MiB of random bytes).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux=$(realpath "${1:-build/bin/lomre}")
exe=$(realpath "${2:-build-windows/bin/lomre.exe}")
prefix=$root/build-windows/wine-prefix
report=$root/build-windows/interop.txt
mib=${LOMRE_INTEROP_MIB:-64}
for program in "$linux" "$exe"; do
  if [ ! -f "$program" ]; then
    echo "check-windows-interop: $program is missing; build it first" >&2
    exit 1
  fi
done
mkdir -p "$(dirname "$report")"
: >"$report"

work=$(mktemp -d "${TMPDIR:-/tmp}/lomre-interop.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Both programs write local times into the archive: the same zone for both.
# The Wine server takes it when it starts (scripts/wine-run.sh starts it).
export TZ=UTC LOMRE_THREADS=2 LOMRE_PROGRESS=0
unset LOMRE_INFLATE
bash scripts/wine-run.sh "$prefix" wineboot </dev/null >/dev/null 2>&1

failures=0
# Prints and records one row: check, Linux, Windows, verdict ("ok",
# "DIFFERS" or "info").
row() {
  local line
  line=$(printf '%-34s | %-36s | %-36s | %s' "$1" "$2" "$3" "$4")
  echo "$line" | tee -a "$report"
  if [ "$4" = DIFFERS ]; then
    failures=$((failures + 1))
  fi
}
note() { echo "$*" | tee -a "$report"; }

# run_linux DIR OUT ARGS... / run_windows DIR OUT ARGS...: run the program
# in DIR with standard output to OUT and standard error to OUT.err; the exit
# code goes to OUT.code. Extra environment comes from the array `env_extra`.
env_extra=()
run_linux() {
  local dir=$1 out=$2
  shift 2
  local code=0
  (cd "$dir" && env "${env_extra[@]}" "$linux" "$@") </dev/null >"$out" 2>"$out.err" || code=$?
  echo "$code" >"$out.code"
}
run_windows() {
  local dir=$1 out=$2
  shift 2
  local code=0
  (cd "$dir" && env "${env_extra[@]}" bash "$root/scripts/wine-run.sh" "$prefix" "$exe" "$@") \
    </dev/null >"$out" 2>"$out.err" || code=$?
  echo "$code" >"$out.code"
}

# The bytes of a file in short: its length and its start, escaped.
short() {
  python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
text = repr(data)[2:-1]
print(f"{len(data)} B {text[:22]}{'...' if len(text) > 22 else ''}")
EOF
}
sha() { sha256sum "$1" | cut -c1-16; }
same_file() { [ -f "$1" ] && [ -f "$2" ] && cmp -s "$1" "$2"; }
# Names, sizes, modification times and SHA-256 of every file under a folder.
listing() {
  (cd "$1" && find . -type f -printf '%P\t%s\t%T@\n' | LC_ALL=C sort |
    while IFS=$'\t' read -r name size time; do
      printf '%s\t%s\t%s\t%s\n' "$name" "$size" "${time%.*}" "$(sha256sum "$name" | cut -c1-64)"
    done)
}

# The input: fixed texts, an empty file, 300 KiB of random bytes, a name
# with "ø", each with a fixed time.
inputs=$work/inputs
mkdir -p "$inputs"
: >"$inputs/empty.txt"
printf 'Kjære leser,\r\nher er et brev som skal forsegles.\r\n' >"$inputs/brev.txt"
head -c 307200 /dev/urandom >"$inputs/random.bin"
printf 'Søknad om permisjon\n' >"$inputs/søknad-ø.txt"
touch -d '2024-03-01 12:34:56' "$inputs/empty.txt"
touch -d '2023-12-31 23:59:58' "$inputs/brev.txt"
touch -d '2025-07-14 08:00:00' "$inputs/random.bin"
touch -d '2022-02-02 02:02:02' "$inputs/søknad-ø.txt"
file_list='empty.txt;brev.txt;random.bin;søknad-ø.txt'

note "Linux:   $linux"
note "Windows: $exe (Wine $(wine --version 2>/dev/null || echo '?'))"
note ""
row "check" "Linux" "Windows (Wine)" "result"
row "----------------------------------" "------------------------------------" \
  "------------------------------------" "-------"

# seal_and_cross NAME PASSWORD FILES: both seal FILES from a copy of the
# inputs; the containers must be identical, and each must open the other's
# into files identical to the inputs.
seal_and_cross() {
  local name=$1 password=$2 files=$3
  local dir=$work/$name
  mkdir -p "$dir/linux" "$dir/windows"
  local piece
  IFS=';' read -ra pieces <<<"$files"
  for piece in "${pieces[@]}"; do
    cp -p "$inputs/$piece" "$dir/linux/"
    cp -p "$inputs/$piece" "$dir/windows/"
  done
  run_linux "$dir/linux" "$dir/linux.out" -encrypt "-password=$password" "-files=$files" \
    -to_file=sealed.orvlomre
  run_windows "$dir/windows" "$dir/windows.out" -encrypt "-password=$password" "-files=$files" \
    -to_file=sealed.orvlomre
  local lc wc verdict=DIFFERS lhash=none whash=none
  lc=$(cat "$dir/linux.out.code")
  wc=$(cat "$dir/windows.out.code")
  [ -f "$dir/linux/sealed.orvlomre" ] && lhash=$(sha "$dir/linux/sealed.orvlomre")
  [ -f "$dir/windows/sealed.orvlomre" ] && whash=$(sha "$dir/windows/sealed.orvlomre")
  if [ "$lc" = 0 ] && [ "$wc" = 0 ] &&
    same_file "$dir/linux/sealed.orvlomre" "$dir/windows/sealed.orvlomre"; then
    verdict=ok
  fi
  row "$name: seal" "exit $lc, sha256 $lhash" "exit $wc, sha256 $whash" "$verdict"

  # Each opens the other's container into a fresh folder.
  mkdir -p "$dir/expected"
  for piece in "${pieces[@]}"; do cp -p "$inputs/$piece" "$dir/expected/"; done
  listing "$dir/expected" >"$dir/expected.list"
  cp "$dir/windows/sealed.orvlomre" "$dir/from-windows.orvlomre" 2>/dev/null || : >"$dir/from-windows.orvlomre"
  cp "$dir/linux/sealed.orvlomre" "$dir/from-linux.orvlomre" 2>/dev/null || : >"$dir/from-linux.orvlomre"
  run_linux "$dir" "$dir/linux-open.out" -decrypt "-password=$password" \
    -file=from-windows.orvlomre -to_folder=opened-by-linux
  run_windows "$dir" "$dir/windows-open.out" -decrypt "-password=$password" \
    -file=from-linux.orvlomre -to_folder=opened-by-windows
  local lfiles=0 wfiles=0
  lc=$(cat "$dir/linux-open.out.code")
  wc=$(cat "$dir/windows-open.out.code")
  verdict=DIFFERS
  if [ -d "$dir/opened-by-linux" ]; then
    listing "$dir/opened-by-linux" >"$dir/linux.list"
    lfiles=$(wc -l <"$dir/linux.list")
  fi
  if [ -d "$dir/opened-by-windows" ]; then
    listing "$dir/opened-by-windows" >"$dir/windows.list"
    wfiles=$(wc -l <"$dir/windows.list")
  fi
  if [ "$lc" = 0 ] && [ "$wc" = 0 ] && same_file "$dir/expected.list" "$dir/linux.list" &&
    same_file "$dir/expected.list" "$dir/windows.list"; then
    verdict=ok
  fi
  row "$name: open the other's" "exit $lc, $lfiles files as sealed" \
    "exit $wc, $wfiles files as sealed" "$verdict"
}

seal_and_cross "files" 'Lomre-interop-1' "$file_list"
seal_and_cross "password blåbær-ø" 'blåbær-ø' 'brev.txt;søknad-ø.txt'
seal_and_cross "password Ωmega" 'Ωmega' 'brev.txt;søknad-ø.txt'

# Every exit code, in a folder with a good container (sealed on Linux) and a
# file to seal; both programs run each case in a copy of it.
cases=$work/cases
mkdir -p "$cases"
cp -p "$inputs/brev.txt" "$cases/"
(cd "$cases" && "$linux" -encrypt -password=pw -files=brev.txt -to_file=good.orvlomre)
exit_case() {
  local label=$1 expected=$2
  shift 2
  local dir=$work/case-$((++case_number))
  mkdir -p "$dir/linux" "$dir/windows"
  cp -p "$cases"/* "$dir/linux/"
  cp -p "$cases"/* "$dir/windows/"
  run_linux "$dir/linux" "$dir/linux.out" "$@"
  local saved=("${env_extra[@]}")
  env_extra=("${windows_env[@]}")
  run_windows "$dir/windows" "$dir/windows.out" "$@"
  env_extra=("${saved[@]}")
  local lc wc verdict=DIFFERS
  lc=$(cat "$dir/linux.out.code")
  wc=$(cat "$dir/windows.out.code")
  if [ "$lc" = "$expected" ] && [ "$wc" = "$expected" ] &&
    cmp -s "$dir/linux.out" "$dir/windows.out" &&
    cmp -s "$dir/linux.out.err" "$dir/windows.out.err"; then
    verdict=ok
  fi
  row "$label" "$lc: $(short "$dir/linux.out")" "$wc: $(short "$dir/windows.out")" "$verdict"
  # A failed job's reason on standard error, the same words on both.
  if [ -s "$dir/linux.out.err" ] || [ -s "$dir/windows.out.err" ]; then
    local same=ok
    cmp -s "$dir/linux.out.err" "$dir/windows.out.err" || same="differs (counted above)"
    row "  its standard error" "$(short "$dir/linux.out.err")" "$(short "$dir/windows.out.err")" \
      "$same"
  fi
}
case_number=0
windows_env=()
exit_case "0 seal" 0 -encrypt -password=pw -files=brev.txt -to_file=new.orvlomre
exit_case "0 open" 0 -decrypt -password=pw -file=good.orvlomre -to_folder=out
exit_case "0 test" 0 -test -password=pw -file=good.orvlomre
exit_case "0 list" 0 -list -password=pw -file=good.orvlomre
exit_case "1 no mode" 1 -password=pw -file=good.orvlomre
exit_case "1 no password" 1 -encrypt -files=brev.txt -to_file=new.orvlomre
exit_case "1 password source unset" 1 -test -password_from=env:LOMRE_INTEROP_UNSET \
  -file=good.orvlomre
exit_case "2 wrong password, open" 2 -decrypt -password=wrong -file=good.orvlomre -to_folder=out
exit_case "2 wrong password, test" 2 -test -password=wrong -file=good.orvlomre
exit_case "2 target is a folder" 2 -encrypt -password=pw -files=brev.txt -to_file=.
exit_case "2 no -to_file" 2 -encrypt -password=pw -files=brev.txt
exit_case "2 the same file twice" 2 -encrypt -password=pw -files='brev.txt;brev.txt' \
  -to_file=new.orvlomre
exit_case "0 help" 0 --help
exit_case "0 version" 0 --version
exit_case "4 a password after a blank" 4 -decrypt -password secret -file=good.orvlomre
# No AES in the cipher library: OpenSSL with only its base provider; under
# Wine, bcrypt without GnuTLS (a library that does not load in its place).
mkdir -p "$work/no-aes"
printf 'openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n[provider_sect]\nbase = base_sect\n[base_sect]\nactivate = 1\n' \
  >"$work/no-aes/openssl.cnf"
: >"$work/no-aes/libgnutls.so.30"
env_extra=("OPENSSL_CONF=$work/no-aes/openssl.cnf")
windows_env=("LD_LIBRARY_PATH=$work/no-aes")
exit_case "3 no AES, seal" 3 -encrypt -password=pw -files=brev.txt -to_file=new.orvlomre
exit_case "3 no AES, open" 3 -decrypt -password=pw -file=good.orvlomre -to_folder=out
env_extra=()
windows_env=()
exit_case "4 not an option" 4 -encrypt -password=pw -frobnicate
exit_case "5 no such container" 5 -decrypt -password=pw -file=missing.orvlomre -to_folder=out
exit_case "5 no such file to seal" 5 -encrypt -password=pw -files=brev.txt\;missing.txt \
  -to_file=new.orvlomre

# Names Windows changes or refuses: each is sealed on Linux beside a plain
# file, and opened by both into a folder that holds "x" and "keep.txt".
names_case() {
  local label=$1 name=$2
  local dir=$work/name-$((++case_number))
  mkdir -p "$dir/src"
  printf 'plain\n' >"$dir/src/plain.txt"
  printf 'new\n' >"$dir/src/$name"
  (cd "$dir/src" && "$linux" -encrypt -password=pw "-files=plain.txt;$name" \
    -to_file=../names.orvlomre) >/dev/null
  local who
  for who in linux windows; do
    mkdir -p "$dir/$who"
    printf 'old x\n' >"$dir/$who/x"
    printf 'keep\n' >"$dir/$who/keep.txt"
  done
  local before
  before=$(listing "$dir/windows")
  run_linux "$dir" "$dir/linux.out" -decrypt -password=pw -file=names.orvlomre -to_folder=linux
  run_windows "$dir" "$dir/windows.out" -decrypt -password=pw -file=names.orvlomre \
    -to_folder=windows
  local lc wc verdict=DIFFERS wstate="changed"
  lc=$(cat "$dir/linux.out.code")
  wc=$(cat "$dir/windows.out.code")
  [ "$before" = "$(listing "$dir/windows")" ] && wstate="folder as before"
  if [ "$lc" = 0 ] && same_file "$dir/src/$name" "$dir/linux/$name" && [ "$wc" = 2 ] &&
    [ "$wstate" = "folder as before" ]; then
    verdict=ok
  fi
  row "name $label" "exit $lc, created" "exit $wc, $wstate" "$verdict"
}
names_case "CON" 'CON'
names_case "NUL.txt" 'NUL.txt'
names_case "com1" 'com1'
names_case "LPT1.log" 'LPT1.log'
names_case "aux" 'aux'
names_case "CONOUT\$" 'CONOUT$'
names_case "trailing dot" 'x.'
names_case "trailing blank" 'x '
names_case "stream x:stream" 'x:stream'
names_case "stream ab::\$DATA" 'ab::$DATA'
# (a double quote would be dropped from -files; the test suite has that one)
names_case "< > | ? *" 'a<>|?*b'
names_case "control character" $'a\x01b'

# A.txt and a.txt: two files on Linux, one on Windows, holding the later.
# Sealing refuses such a pair, so the archive comes from Python's zipfile,
# sealed by openssl enc (the key is the SHA-256 of the password, the IV the
# containers' fixed one).
dir=$work/letter-case
mkdir -p "$dir"
python3 - "$dir/case.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr(zipfile.ZipInfo("A.txt", (2024, 5, 17, 12, 30, 0)), "first\n")
    archive.writestr(zipfile.ZipInfo("a.txt", (2024, 5, 17, 12, 30, 0)), "second\n")
PY
openssl enc -aes-256-cbc -K "$(printf pw | sha256sum | cut -c1-64)" \
  -iv 36303238343035353631383730393436 -in "$dir/case.zip" -out "$dir/case.orvlomre"
run_linux "$dir" "$dir/linux.out" -decrypt -password=pw -file=case.orvlomre -to_folder=linux
run_windows "$dir" "$dir/windows.out" -decrypt -password=pw -file=case.orvlomre -to_folder=windows
verdict=DIFFERS
if [ "$(cat "$dir/linux.out.code")" = 0 ] && [ "$(cat "$dir/windows.out.code")" = 0 ] &&
  [ "$(ls "$dir/linux" | tr '\n' ' ')" = "A.txt a.txt " ] &&
  [ "$(ls "$dir/windows" | tr '\n' ' ')" = "a.txt " ] &&
  [ "$(cat "$dir/windows/a.txt")" = second ]; then
  verdict=ok
fi
row "names A.txt and a.txt" "exit $(cat "$dir/linux.out.code"), $(ls "$dir/linux" | wc -l) files" \
  "exit $(cat "$dir/windows.out.code"), $(ls "$dir/windows" | tr '\n' ' ')" "$verdict"

# Folder paths of 300 and 1,000 characters: each program seals in the deep
# folder and opens the other's container there.
for length in 300 1000; do
  # A folder whose full path is that long.
  deep=$work/deep-$length
  while [ "${#deep}" -lt "$length" ]; do
    left=$((length - ${#deep} - 1))
    part=100
    if [ "$left" -le 108 ]; then part=$((left > 100 ? left - 10 : left)); fi
    deep=$deep/$(printf 'd%.0s' $(seq "$part"))
  done
  mkdir -p "$deep/linux" "$deep/windows"
  cp -p "$inputs/brev.txt" "$deep/linux/"
  cp -p "$inputs/brev.txt" "$deep/windows/"
  # Run from the top, by relative paths: a current folder this long is more
  # than Wine keeps for a Windows program.
  rel=${deep#"$work"/}
  run_linux "$work" "$deep/linux.out" -encrypt -password=pw "-files=$rel/linux/brev.txt" \
    "-to_file=$rel/linux/deep.orvlomre"
  run_windows "$work" "$deep/windows.out" -encrypt -password=pw "-files=$rel/windows/brev.txt" \
    "-to_file=$rel/windows/deep.orvlomre"
  run_linux "$work" "$deep/linux-open.out" -decrypt -password=pw "-file=$rel/windows/deep.orvlomre" \
    "-to_folder=$rel/opened-by-linux"
  run_windows "$work" "$deep/windows-open.out" -decrypt -password=pw \
    "-file=$rel/linux/deep.orvlomre" "-to_folder=$rel/opened-by-windows"
  verdict=DIFFERS
  if same_file "$deep/linux/deep.orvlomre" "$deep/windows/deep.orvlomre" &&
    same_file "$inputs/brev.txt" "$deep/opened-by-linux/brev.txt" &&
    same_file "$inputs/brev.txt" "$deep/opened-by-windows/brev.txt"; then
    verdict=ok
  fi
  row "folder path of $length characters" \
    "exit $(cat "$deep/linux.out.code")/$(cat "$deep/linux-open.out.code"), seal+open" \
    "exit $(cat "$deep/windows.out.code")/$(cat "$deep/windows-open.out.code"), seal+open" "$verdict"
done

# -to_folder with a trailing blank: Linux makes "out ", Windows opens into "out".
dir=$work/trailing-blank
mkdir -p "$dir/linux" "$dir/windows"
cp "$cases/good.orvlomre" "$dir/linux/"
cp "$cases/good.orvlomre" "$dir/windows/"
run_linux "$dir/linux" "$dir/linux.out" -decrypt -password=pw -file=good.orvlomre '-to_folder=out '
run_windows "$dir/windows" "$dir/windows.out" -decrypt -password=pw -file=good.orvlomre \
  '-to_folder=out '
verdict=DIFFERS
if same_file "$cases/brev.txt" "$dir/linux/out /brev.txt" &&
  same_file "$cases/brev.txt" "$dir/windows/out/brev.txt" && [ ! -e "$dir/windows/out " ]; then
  verdict=ok
fi
row "-to_folder=\"out \"" "exit $(cat "$dir/linux.out.code"), into \"out \"" \
  "exit $(cat "$dir/windows.out.code"), into \"out\"" "$verdict"

# -list to a pipe: the same UTF-8 bytes from both.
dir=$work/list-names
mkdir -p "$dir"
printf 'bær\n' >"$dir/blåbær.txt"
printf 'Ω\n' >"$dir/Ωmega.txt"
touch -d '2024-05-17 12:30:00' "$dir/blåbær.txt" "$dir/Ωmega.txt"
(cd "$dir" && "$linux" -encrypt -password=pw '-files=blåbær.txt;Ωmega.txt' -to_file=names.orvlomre)
run_linux "$dir" "$dir/linux.out" -list -password=pw -file=names.orvlomre
run_windows "$dir" "$dir/windows.out" -list -password=pw -file=names.orvlomre
verdict=DIFFERS
if cmp -s "$dir/linux.out" "$dir/windows.out" && grep -q $'\tblåbær.txt$' "$dir/windows.out" &&
  grep -q $'\tΩmega.txt$' "$dir/windows.out"; then
  verdict=ok
fi
row "-list blåbær.txt, Ωmega.txt to a pipe" "$(cat "$dir/linux.out.code"): $(short "$dir/linux.out")" \
  "$(cat "$dir/windows.out.code"): $(short "$dir/windows.out")" "$verdict"

# Ctrl+C: the program is interrupted once its temporary file is there; then
# the folder must be as it was. Wine turns SIGINT into Ctrl+C for a console
# program (its console control handlers run); a job started with SIGINT
# ignored would ignore it, so the programs run with job control on.
big=$work/big
mkdir -p "$big"
python3 - "$big/text.txt" "$mib" <<'EOF'
import sys
words = ("orv lomre forsegler filer i en kryptert beholder og åpner dem igjen "
         "med det samme passordet ").encode()
size = int(sys.argv[2]) << 20
with open(sys.argv[1], "wb") as out:
    line = 0
    while out.tell() < size:
        out.write(b"%08d " % line + words[line % 40:] + words[:line % 40] + b"\n")
        line += 1
    out.truncate(size)
EOF
head -c "$((mib << 20))" /dev/urandom >"$big/random.bin"
touch -d '2024-01-01 00:00:00' "$big/text.txt" "$big/random.bin"
(cd "$big" && "$linux" -encrypt -password=pw '-files=text.txt;random.bin' -to_file=big.orvlomre)

# interrupt WHO DIR ARGS...: starts the program in DIR, waits until a file
# that was not there appears in DIR or below, sends SIGINT at once, and
# waits for the end. Sets interrupted to the exit code, or to "no temporary
# file seen" when the job ended (or a minute passed) without one.
interrupt() {
  local who=$1 dir=$2
  shift 2
  local before
  before=$(cd "$dir" && find . -type f | LC_ALL=C sort)
  set -m
  if [ "$who" = linux ]; then
    (cd "$dir" && exec "$linux" "$@") </dev/null >/dev/null 2>&1 &
  else
    (cd "$dir" && exec bash "$root/scripts/wine-run.sh" "$prefix" "$exe" "$@") \
      </dev/null >/dev/null 2>&1 &
  fi
  local pid=$! tries=0 seen=0
  set +m
  while kill -0 "$pid" 2>/dev/null && ((tries++ < 6000)); do
    if [ "$(cd "$dir" && find . -type f | LC_ALL=C sort)" != "$before" ]; then
      kill -INT "$pid" 2>/dev/null || true
      seen=1
      break
    fi
    sleep 0.01
  done
  ((seen)) || kill -TERM "$pid" 2>/dev/null || true
  local code=0
  wait "$pid" || code=$?
  if ((seen)); then
    interrupted="exit $code"
  else
    interrupted="no temporary file seen"
  fi
}
# ctrl_c LABEL ARGS...: both programs, each in a copy of the big folder;
# afterwards the folder must hold exactly what it held before.
ctrl_c() {
  local label=$1
  shift
  local who cells=() verdict=ok
  for who in linux windows; do
    local dir=$work/ctrl-c-$who-$((++case_number))
    mkdir -p "$dir"
    cp -p "$big/text.txt" "$big/random.bin" "$big/big.orvlomre" "$dir/"
    local before after folders
    before=$(listing "$dir")
    interrupt "$who" "$dir" "$@"
    after=$(listing "$dir")
    folders=$(find "$dir" -mindepth 1 -type d | wc -l)
    # Under Wine, as on FAT32 and before Windows 10 1809, a removed file's
    # name stays until its last handle closes: the program moves a file it
    # still writes out of the folder it made, which then goes too.
    if [ "$before" = "$after" ] && ((folders == 0)); then
      cells+=("$interrupted, folder as before")
    else
      cells+=("$interrupted, $(comm -13 <(echo "$before") <(echo "$after") | wc -l) new files, $folders folders")
      verdict=DIFFERS
    fi
    if [ "$interrupted" = "no temporary file seen" ]; then
      verdict=DIFFERS
    fi
  done
  row "$label" "${cells[0]}" "${cells[1]}" "$verdict"
}
ctrl_c "Ctrl+C while sealing" -encrypt -password=pw '-files=text.txt;random.bin' \
  -to_file=new.orvlomre
ctrl_c "Ctrl+C while opening" -decrypt -password=pw -file=big.orvlomre -to_folder=out
ctrl_c "Ctrl+C while opening over files" -decrypt -password=pw -file=big.orvlomre -to_folder=.

# The time of a seal and an open of the same data, for information.
timed() {
  local who=$1 dir=$2
  shift 2
  local start end
  start=$(date +%s.%N)
  if [ "$who" = linux ]; then
    (cd "$dir" && "$linux" "$@") </dev/null >/dev/null 2>&1 || true
  else
    (cd "$dir" && bash "$root/scripts/wine-run.sh" "$prefix" "$exe" "$@") \
      </dev/null >/dev/null 2>&1 || true
  fi
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.2f s", $2 - $1}'
}
for step in seal open; do
  cells=()
  for who in linux windows; do
    dir=$work/timed-$who
    mkdir -p "$dir"
    if [ "$step" = seal ]; then
      cp -p "$big/text.txt" "$big/random.bin" "$dir/"
      cells+=("$(timed "$who" "$dir" -encrypt -password=pw '-files=text.txt;random.bin' \
        -to_file=timed.orvlomre)")
    else
      rm -rf "$dir/out"
      cells+=("$(timed "$who" "$dir" -decrypt -password=pw -file=timed.orvlomre -to_folder=out)")
    fi
  done
  row "time to $step ${mib}+${mib} MiB, 2 threads" "${cells[0]}" "${cells[1]}" info
done

note ""
if ((failures > 0)); then
  note "check-windows-interop: $failures rows differ"
  exit 1
fi
note "check-windows-interop: Linux and Windows builds agree"
