#!/usr/bin/env bash
# Times sealing and opening a realistic data set with lomre against the shell
# pipeline that does the same work with public tools (zip + openssl enc;
# openssl enc -d + unzip -t + unzip), alternating the two, and reports the
# median ratios and the peak memory. Then checks the peak memory of sealing
# and opening one 1 GiB file.
#
#   scripts/bench-container.sh [rounds]     (default 5)
#
# Environment: BENCH_DIR (where the data set goes; a fresh folder under
# $TMPDIR by default), BENCH_SKIP_BUILD=1 to use the lomre already built in build/.
set -euo pipefail

rounds=${1:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
lomre="$build/bin/lomre"
password="bench-passord"
iv=36303238343035353631383730393436

for tool in zip unzip openssl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

if [[ "${BENCH_SKIP_BUILD:-0}" != 1 ]]; then
  # The release tree that scripts/test.sh and scripts/demo.sh use.
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target lomre -j2 >/dev/null
fi

if [[ -n "${BENCH_DIR:-}" ]]; then
  work=$BENCH_DIR  # kept afterwards, and its data set reused
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/lomre-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
key=$(printf '%s' "$password" | openssl dgst -sha256 -r | cut -c1-64)

echo "== data set in $work"
if [[ ! -f "$work/data/random.bin" ]]; then
mkdir -p "$work/data/small"
python3 - "$work/data" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(2024)
words = ("faktura kunde ordre levering betaling konto status beløp dato referanse "
         "avdeling prosjekt rapport notat møte budsjett regnskap leverandør vare "
         "antall pris rabatt forfall purring kreditnota tilbud kontrakt").split()
def line():
    return "%04d-%02d-%02d %02d:%02d:%02d %s id=%d sum=%d.%02d %s\n" % (
        rng.randint(2015, 2024), rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23),
        rng.randint(0, 59), rng.randint(0, 59), " ".join(rng.choices(words, k=rng.randint(4, 12))),
        rng.randint(1, 10**7), rng.randint(0, 99999), rng.randint(0, 99), rng.choice(words))
with open(os.path.join(root, "journal.txt"), "w", encoding="utf-8") as out:
    size = 0
    while size < 200 * 1024 * 1024:
        block = "".join(line() for _ in range(2000))
        out.write(block)
        size += len(block.encode("utf-8"))
for i in range(2000):
    with open(os.path.join(root, "small", "notat%04d.txt" % i), "w", encoding="utf-8") as out:
        out.write("".join(line() for _ in range(rng.randint(1, 120))))
PY
head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/data/random.bin"
fi
du -sh "$work/data/journal.txt" "$work/data/random.bin" "$work/data/small" | sed 's/^/   /'

# Paths relative to the data folder keep the list of 2,000 files well
# inside the limit of one command-line argument.
cd "$work/data"
files="journal.txt;random.bin"
for f in small/*; do files+=";$f"; done

# Runs a command under /usr/bin/time; appends "seconds kilobytes" to $1.
measure() {
  local log=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.out" "$@"
  cat "$work/time.out" >>"$log"
}
pipeline_encrypt() {
  rm -f "$work/p.zip" "$work/p.orvlomre"
  (cd "$work/data" && zip -6 -q -j "$work/p.zip" journal.txt random.bin small/*)
  openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$work/p.zip" -out "$work/p.orvlomre"
  rm -f "$work/p.zip"
}
pipeline_decrypt() {
  rm -rf "$work/p-out" && mkdir "$work/p-out"
  openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$work/p.orvlomre" -out "$work/p.zip"
  unzip -tq "$work/p.zip" >/dev/null
  unzip -oq "$work/p.zip" -d "$work/p-out"
  rm -f "$work/p.zip"
}
export -f pipeline_encrypt pipeline_decrypt
export work key iv

: >"$work/lomre-enc" >"$work/pipe-enc" >"$work/lomre-dec" >"$work/pipe-dec"
for ((round = 1; round <= rounds; round++)); do
  echo "== round $round of $rounds"
  rm -f "$work/l.orvlomre"
  rm -rf "$work/l-out" && mkdir "$work/l-out"
  if ((round % 2)); then
    measure "$work/lomre-enc" "$lomre" -encrypt "-password=$password" "-files=$files" \
      "-to_file=$work/l.orvlomre"
    measure "$work/pipe-enc" bash -c pipeline_encrypt
    measure "$work/lomre-dec" "$lomre" -decrypt "-password=$password" "-file=$work/l.orvlomre" \
      "-to_folder=$work/l-out"
    measure "$work/pipe-dec" bash -c pipeline_decrypt
  else
    measure "$work/pipe-enc" bash -c pipeline_encrypt
    measure "$work/lomre-enc" "$lomre" -encrypt "-password=$password" "-files=$files" \
      "-to_file=$work/l.orvlomre"
    measure "$work/pipe-dec" bash -c pipeline_decrypt
    measure "$work/lomre-dec" "$lomre" -decrypt "-password=$password" "-file=$work/l.orvlomre" \
      "-to_folder=$work/l-out"
  fi
done
cmp -s "$work/l-out/journal.txt" "$work/data/journal.txt" || { echo "journal.txt differs" >&2; exit 1; }
cmp -s "$work/l-out/random.bin" "$work/data/random.bin" || { echo "random.bin differs" >&2; exit 1; }
echo "   containers: lomre $(stat -c %s "$work/l.orvlomre") bytes, pipeline $(stat -c %s "$work/p.orvlomre") bytes"

echo "== opening, per workload (the same container for both sides)"
# Each workload is sealed once by lomre; lomre opens it, and the pipeline
# decrypts it with openssl, tests it with unzip -t and extracts it with unzip.
pipeline_open() {
  rm -rf "$work/w-out" && mkdir "$work/w-out"
  openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$1" -out "$work/w.zip"
  unzip -tq "$work/w.zip" >/dev/null
  unzip -oq "$work/w.zip" -d "$work/w-out"
  rm -f "$work/w.zip"
}
export -f pipeline_open
small=""
for f in small/*; do small+="${small:+;}$f"; done
workloads=(text random small)
declare -A sources=([text]="journal.txt" [random]="random.bin" [small]="$small")
for w in "${workloads[@]}"; do
  "$lomre" -encrypt "-password=$password" "-files=${sources[$w]}" "-to_file=$work/w-$w.orvlomre"
  : >"$work/open-lomre-$w" >"$work/open-pipe-$w"
  for ((round = 1; round <= rounds; round++)); do
    rm -rf "$work/w-out" && mkdir "$work/w-out"
    if ((round % 2)); then
      measure "$work/open-lomre-$w" "$lomre" -decrypt "-password=$password" \
        "-file=$work/w-$w.orvlomre" "-to_folder=$work/w-out"
      measure "$work/open-pipe-$w" bash -c 'pipeline_open "$1"' _ "$work/w-$w.orvlomre"
    else
      measure "$work/open-pipe-$w" bash -c 'pipeline_open "$1"' _ "$work/w-$w.orvlomre"
      rm -rf "$work/w-out" && mkdir "$work/w-out"
      measure "$work/open-lomre-$w" "$lomre" -decrypt "-password=$password" \
        "-file=$work/w-$w.orvlomre" "-to_folder=$work/w-out"
    fi
  done
  rm -rf "$work/w-out" "$work/w-$w.orvlomre"
done

echo "== 1 GiB file, peak memory"
rm -rf "$work/l-out" "$work/p-out" "$work/l.orvlomre" "$work/p.orvlomre"
mkdir -p "$work/gib" "$work/gib-out"
head -c $((1024 * 1024 * 1024)) /dev/urandom >"$work/gib/one-gib.bin"
: >"$work/gib-enc" >"$work/gib-dec"
measure "$work/gib-enc" "$lomre" -encrypt "-password=$password" "-files=$work/gib/one-gib.bin" \
  "-to_file=$work/gib.orvlomre"
measure "$work/gib-dec" "$lomre" -decrypt "-password=$password" "-file=$work/gib.orvlomre" \
  "-to_folder=$work/gib-out"
cmp -s "$work/gib/one-gib.bin" "$work/gib-out/one-gib.bin" || { echo "1 GiB file differs" >&2; exit 1; }
rm -rf "$work/gib" "$work/gib-out" "$work/gib.orvlomre"

python3 - "$work" <<'PY'
import statistics, sys
work = sys.argv[1]
def load(name):
    rows = [line.split() for line in open(f"{work}/{name}") if line.strip()]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows]
print("== results (median seconds, peak RSS)")
ok = True
for what, target in (("enc", 0.90), ("dec", 0.50)):
    lt, lm = load(f"lomre-{what}")
    pt, pm = load(f"pipe-{what}")
    ratio = statistics.median(lt) / statistics.median(pt)
    ok &= ratio <= target
    print(f"   {what}: lomre {statistics.median(lt):7.2f} s  pipeline {statistics.median(pt):7.2f} s"
          f"  ratio {ratio:.2f} (target <= {target:.2f})  lomre peak {max(lm) / 1024:.1f} MiB")
threads = __import__("os").environ.get("LOMRE_THREADS") or str(__import__("os").cpu_count())
print(f"   opening per workload ({threads} threads):")
for w in ("text", "random", "small"):
    lt, lm = load(f"open-lomre-{w}")
    pt, pm = load(f"open-pipe-{w}")
    ratio = statistics.median(lt) / statistics.median(pt)
    print(f"     {w:6}: lomre {statistics.median(lt):7.2f} s  pipeline {statistics.median(pt):7.2f} s"
          f"  ratio {ratio:.2f}  lomre peak {max(lm) / 1024:.1f} MiB")
lt, lm = load("lomre-dec")
pt, pm = load("pipe-dec")
ratio = statistics.median(lt) / statistics.median(pt)
ok &= ratio <= 0.30 and max(lm) / 1024 <= 16
print(f"     all   : ratio {ratio:.2f} (target <= 0.30), lomre peak {max(lm) / 1024:.1f} MiB"
      " (target <= 16 MiB)")
for what in ("enc", "dec"):
    t, m = load(f"gib-{what}")
    peak = max(m) / 1024
    ok &= peak <= 16
    print(f"   1 GiB {what}: {t[0]:.2f} s, peak RSS {peak:.1f} MiB (target <= 16 MiB)")
print("   all targets met" if ok else "   SOME TARGETS MISSED")
PY
