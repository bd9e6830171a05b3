#!/usr/bin/env bash
# Times sealing and opening a realistic data set with lomre against the shell
# pipeline that does the same work with public tools (zip -6 + openssl enc;
# openssl enc -d + unzip -t + unzip), alternating the two, and reports the
# median ratios and the peak memory. Sealing is measured per workload (the
# text file, the random file, the small files, all three together, a mixed
# file of text and random bytes in turn, a file of one random run repeated),
# with the
# default thread count and with LOMRE_THREADS=1, and the archive's size is
# set against zip -6. Then seals and opens one 1 GiB incompressible file
# (time and peak memory: sealing should take at most twice the opening),
# sets the archive of a file of one random run repeated against zip -6 for
# periods from 1 byte to 32 KiB, and times sealing the text file with 1, 2,
# 4 and 8 threads (as many as the process may use) against
# pigz -6 -p N | openssl enc, where pigz is installed.
#
#   scripts/bench-container.sh [rounds]     (default 5)
#
# Environment: BENCH_DIR (where the data set goes; a fresh folder under
# $TMPDIR by default), BENCH_SKIP_BUILD=1 to use the lomre already built in build/,
# BENCH_TEXT_MIB and BENCH_RANDOM_MIB (sizes of the two large files; 512 and
# 256 by default), BENCH_SMALL (number of small files; 2000),
# BENCH_MIXED_MIB (the mixed file: 1 MiB of text and 1 MiB of random bytes in
# turn; 256), BENCH_REPEATED_MIB (one random 64 KiB run repeated; 128),
# BENCH_THREADS (the default thread count measured; 2), BENCH_PERIOD_MIB (the
# size of each file of the period table; 10), BENCH_BASELINE (another
# lomre, for example the build before a change: its sealing is measured in the
# same rounds, at the default thread count, and set beside this one's).
set -euo pipefail

rounds=${1:-5}
text_mib=${BENCH_TEXT_MIB:-512}
random_mib=${BENCH_RANDOM_MIB:-256}
small_count=${BENCH_SMALL:-2000}
mixed_mib=${BENCH_MIXED_MIB:-256}
repeated_mib=${BENCH_REPEATED_MIB:-128}
threads=${BENCH_THREADS:-2}
period_mib=${BENCH_PERIOD_MIB:-10}
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
lomre="$build/bin/lomre"
baseline=${BENCH_BASELINE:-}
if [[ -n $baseline && ! -x $baseline ]]; then
  echo "BENCH_BASELINE is not a program: $baseline" >&2
  exit 1
fi
password="bench-passord"
iv=36303238343035353631383730393436

for tool in zip unzip openssl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

if [[ "${BENCH_SKIP_BUILD:-0}" != 1 ]]; then
  # The release tree that scripts/test.sh and scripts/demo.sh use.
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target lomre -j"${LOMRE_JOBS:-$(nproc)}" >/dev/null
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
python3 - "$work/data" "$text_mib" "$small_count" <<'PY'
import os, random, sys
root = sys.argv[1]
text_bytes = int(sys.argv[2]) * 1024 * 1024
small_count = int(sys.argv[3])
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
    while size < text_bytes:
        block = "".join(line() for _ in range(2000))
        out.write(block)
        size += len(block.encode("utf-8"))
for i in range(small_count):
    with open(os.path.join(root, "small", "notat%04d.txt" % i), "w", encoding="utf-8") as out:
        out.write("".join(line() for _ in range(rng.randint(1, 120))))
PY
head -c $((random_mib * 1024 * 1024)) /dev/urandom >"$work/data/random.bin"
fi
if [[ ! -f "$work/data/repeated.bin" ]]; then
python3 - "$work/data" "$mixed_mib" "$repeated_mib" <<'PY'
import os, sys
root, mixed_mib, repeated_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
mib = 1024 * 1024
# The mixed file: 1 MiB of the journal's text and 1 MiB of random bytes in
# turn, as documents and photos packed into one file.
with open(os.path.join(root, "journal.txt"), "rb") as text, \
        open(os.path.join(root, "mixed.bin"), "wb") as out:
    for i in range(mixed_mib):
        if i % 2 == 0:
            piece = text.read(mib)
            if len(piece) < mib:
                text.seek(0)
                piece = text.read(mib)
            out.write(piece)
        else:
            out.write(os.urandom(mib))
# The repeated file: one random 64 KiB run, again and again.
run = os.urandom(64 * 1024)
with open(os.path.join(root, "repeated.bin"), "wb") as out:
    for _ in range(repeated_mib * 16):
        out.write(run)
PY
fi
du -sh "$work/data/journal.txt" "$work/data/random.bin" "$work/data/small" \
  "$work/data/mixed.bin" "$work/data/repeated.bin" | sed 's/^/   /'

# Paths relative to the data folder keep the list of 2,000 files well
# inside the limit of one command-line argument.
cd "$work/data"
small=""
for f in small/*; do small+="${small:+;}$f"; done
declare -A lists=([text]="journal.txt" [random]="random.bin" [small]="$small"
  [all]="journal.txt;random.bin;$small" [mixed]="mixed.bin" [repeated]="repeated.bin")
declare -A zipargs=([text]="journal.txt" [random]="random.bin" [small]="small/*"
  [all]="journal.txt random.bin small/*" [mixed]="mixed.bin" [repeated]="repeated.bin")
workloads=(text random small all mixed repeated)

# Runs a command under /usr/bin/time; appends "seconds kilobytes" to $1.
measure() {
  local log=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.out" "$@"
  cat "$work/time.out" >>"$log"
}
pipeline_encrypt() {  # $1: what zip packs
  rm -f "$work/p.zip" "$work/p.orvlomre"
  # shellcheck disable=SC2086 # the list of names is split on purpose
  (cd "$work/data" && zip -6 -q -j "$work/p.zip" $1)
  stat -c %s "$work/p.zip" >"$work/p.size"
  openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$work/p.zip" -out "$work/p.orvlomre"
  rm -f "$work/p.zip"
}
# pipeline_open <container> <folder>: the pipeline opens a container into a
# new folder: openssl decrypts it, unzip -t tests it, unzip extracts it.
pipeline_open() {
  rm -rf "$2" && mkdir "$2"
  openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$1" -out "$2.zip"
  unzip -tq "$2.zip" >/dev/null
  unzip -oq "$2.zip" -d "$2"
  rm -f "$2.zip"
}
pipeline_decrypt() {
  pipeline_open "$work/p.orvlomre" "$work/p-out"
}
# The size of the archive inside a container, without its padding.
archive_size() {
  openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$1" | wc -c
}
export -f pipeline_encrypt pipeline_open pipeline_decrypt
export work key iv

for f in lomre-dec pipe-dec sizes; do : >"$work/$f"; done
for w in "${workloads[@]}"; do
  for who in pipe "lomre$threads" lomre1 base; do : >"$work/enc-$w-$who"; done
done
for ((round = 1; round <= rounds; round++)); do
  echo "== round $round of $rounds"
  for w in "${workloads[@]}"; do
    # The order turns with each round, so neither side always runs warm.
    order=(pipe ${baseline:+base} "$threads" 1)
    if ((round % 2 == 0)); then order=(1 "$threads" ${baseline:+base} pipe); fi
    for who in "${order[@]}"; do
      rm -f "$work/l.orvlomre"
      if [[ $who == pipe ]]; then
        measure "$work/enc-$w-pipe" bash -c "pipeline_encrypt '${zipargs[$w]}'"
      elif [[ $who == base ]]; then
        rm -f "$work/b.orvlomre"
        measure "$work/enc-$w-base" env LOMRE_THREADS="$threads" "$baseline" -encrypt \
          "-password=$password" "-files=${lists[$w]}" "-to_file=$work/b.orvlomre"
      else
        measure "$work/enc-$w-lomre$who" env LOMRE_THREADS="$who" "$lomre" -encrypt \
          "-password=$password" "-files=${lists[$w]}" "-to_file=$work/l.orvlomre"
      fi
    done
    if ((round == 1)); then
      echo "$w $(archive_size "$work/l.orvlomre") $(cat "$work/p.size")" \
        ${baseline:+"$(archive_size "$work/b.orvlomre")"} >>"$work/sizes"
    fi
  done
  # Opening, on the container of everything.
  rm -rf "$work/l-out" && mkdir "$work/l-out"
  pipeline_encrypt "${zipargs[all]}"
  LOMRE_THREADS=$threads "$lomre" -encrypt "-password=$password" "-files=${lists[all]}" \
    "-to_file=$work/l.orvlomre"
  if ((round % 2)); then
    measure "$work/lomre-dec" "$lomre" -decrypt "-password=$password" "-file=$work/l.orvlomre" \
      "-to_folder=$work/l-out"
    measure "$work/pipe-dec" bash -c pipeline_decrypt
  else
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
small=""
for f in small/*; do small+="${small:+;}$f"; done
workloads=(text random small mixed repeated)
declare -A sources=([text]="journal.txt" [random]="random.bin" [small]="$small"
  [mixed]="mixed.bin" [repeated]="repeated.bin")
for w in "${workloads[@]}"; do
  "$lomre" -encrypt "-password=$password" "-files=${sources[$w]}" "-to_file=$work/w-$w.orvlomre"
  for who in lomre pipe; do : >"$work/open-$who-$w"; done
  for ((round = 1; round <= rounds; round++)); do
    rm -rf "$work/w-out" && mkdir "$work/w-out"
    if ((round % 2)); then
      measure "$work/open-lomre-$w" "$lomre" -decrypt "-password=$password" \
        "-file=$work/w-$w.orvlomre" "-to_folder=$work/w-out"
      measure "$work/open-pipe-$w" bash -c 'pipeline_open "$1" "$2"' _ "$work/w-$w.orvlomre" "$work/w-out"
    else
      measure "$work/open-pipe-$w" bash -c 'pipeline_open "$1" "$2"' _ "$work/w-$w.orvlomre" "$work/w-out"
      rm -rf "$work/w-out" && mkdir "$work/w-out"
      measure "$work/open-lomre-$w" "$lomre" -decrypt "-password=$password" \
        "-file=$work/w-$w.orvlomre" "-to_folder=$work/w-out"
    fi
  done
  rm -rf "$work/w-out" "$work/w-$w.orvlomre"
done

echo "== 1 GiB incompressible file, sealed and opened"
rm -rf "$work/l-out" "$work/p-out" "$work/l.orvlomre" "$work/p.orvlomre"
mkdir -p "$work/gib"
head -c $((1024 * 1024 * 1024)) /dev/urandom >"$work/gib/one-gib.bin"
for f in gib-enc gib-dec; do : >"$work/$f"; done
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$work/gib-out" "$work/gib.orvlomre" && mkdir -p "$work/gib-out"
  measure "$work/gib-enc" env LOMRE_THREADS="$threads" "$lomre" -encrypt "-password=$password" \
    "-files=$work/gib/one-gib.bin" "-to_file=$work/gib.orvlomre"
  measure "$work/gib-dec" env LOMRE_THREADS="$threads" "$lomre" -decrypt "-password=$password" \
    "-file=$work/gib.orvlomre" "-to_folder=$work/gib-out"
done
cmp -s "$work/gib/one-gib.bin" "$work/gib-out/one-gib.bin" || { echo "1 GiB file differs" >&2; exit 1; }
rm -rf "$work/gib" "$work/gib-out" "$work/gib.orvlomre"

echo "== periods from 1 byte to 32 KiB, archive against zip -6"
# One random run of each length, repeated to $period_mib MiB: Deflate's
# window sees repeats up to 32 KiB apart, and so must the store decision.
: >"$work/periods"
mkdir -p "$work/period"
for period in 1 2 7 64 300 1000 4096 8192 12288 16383 16384 16385 20480 24576 28672 30000 32000 \
  32506 32767 32768; do
  python3 - "$work/period/p.bin" "$period" "$period_mib" <<'PY'
import os, sys
path, period, mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
run, size = os.urandom(period), mib * 1024 * 1024
with open(path, "wb") as out:
    out.write((run * (size // period + 1))[:size])
PY
  rm -f "$work/period/p.zip" "$work/period/p.orvlomre"
  (cd "$work/period" && zip -6 -q p.zip p.bin)
  # The same container for any thread count.
  sums=""
  for n in 1 2 3 8; do
    rm -f "$work/period/p.orvlomre"
    LOMRE_THREADS=$n "$lomre" -encrypt "-password=$password" "-files=$work/period/p.bin" \
      "-to_file=$work/period/p.orvlomre"
    sums+="$(sha256sum <"$work/period/p.orvlomre" | cut -c1-16) "
  done
  same=$([[ $(tr ' ' '\n' <<<"$sums" | sort -u | grep -c .) == 1 ]] && echo same || echo DIFFERENT)
  echo "$period $(archive_size "$work/period/p.orvlomre") $(stat -c %s "$work/period/p.zip") $same" \
    >>"$work/periods"
done
rm -rf "$work/period"

echo "== scaling: sealing the text file with N threads"
cpus=$(nproc)
: >"$work/scaling"
for n in 1 2 4 8; do
  ((n <= cpus)) || continue
  for f in "scale-lomre-$n" "scale-pigz-$n"; do : >"$work/$f"; done
  for ((round = 1; round <= rounds; round++)); do
    rm -f "$work/s.orvlomre"
    measure "$work/scale-lomre-$n" env LOMRE_THREADS="$n" "$lomre" -encrypt "-password=$password" \
      "-files=journal.txt" "-to_file=$work/s.orvlomre"
    if command -v pigz >/dev/null; then
      measure "$work/scale-pigz-$n" bash -c 'pigz -6 -p "$1" -c journal.txt |
        openssl enc -aes-256-cbc -K "$key" -iv "$iv" -out "$work/s.pigz"' _ "$n"
    fi
  done
  echo "$n" >>"$work/scaling"
done
rm -f "$work/s.orvlomre" "$work/s.pigz"

python3 - "$work" "$threads" <<'PY'
import statistics, sys
work, threads = sys.argv[1], sys.argv[2]
def load(name):
    rows = [line.split() for line in open(f"{work}/{name}") if line.strip()]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows]
print("== results (median seconds, peak RSS)")
ok = True
rows = [l.split() for l in open(f"{work}/sizes") if l.strip()]
sizes = {r[0]: (int(r[1]), int(r[2])) for r in rows}
base_sizes = {r[0]: int(r[3]) for r in rows if len(r) > 3}
print("   sealing against zip -6 + openssl enc:")
seal_targets = {"random": 0.10, "all": 0.40}
for w in ("text", "random", "small", "all", "mixed", "repeated"):
    pt, _ = load(f"enc-{w}-pipe")
    ours, zipped = sizes[w]
    line = f"   {w:>8}: pipeline {statistics.median(pt):7.2f} s"
    for n in (threads, "1"):
        lt, lm = load(f"enc-{w}-lomre{n}")
        ratio = statistics.median(lt) / statistics.median(pt)
        if n == threads:
            ok &= ratio <= seal_targets.get(w, 1.0) and max(lm) / 1024 <= 16
        line += (f" | {n} thread{'s' if n != '1' else ''}: {statistics.median(lt):7.2f} s"
                 f" ratio {ratio:.2f} peak {max(lm) / 1024:5.1f} MiB")
    size_ratio = ours / zipped
    ok &= size_ratio <= 1.01
    print(line + f" | archive {ours} bytes = {size_ratio:.4f} of zip -6")
    if w in base_sizes:
        bt, bm = load(f"enc-{w}-base")
        lt, _ = load(f"enc-{w}-lomre{threads}")
        print(f"   {'':>8}  baseline, {threads} threads: {statistics.median(bt):7.2f} s"
              f" ratio {statistics.median(bt) / statistics.median(pt):.2f}"
              f" peak {max(bm) / 1024:5.1f} MiB | archive {base_sizes[w]} bytes"
              f" = {base_sizes[w] / zipped:.4f} of zip -6"
              f" | this build takes {statistics.median(lt) / statistics.median(bt):.2f}"
              " of the baseline's time")
print(f"   (targets with {threads} threads: random <= 0.10 and all <= 0.40 of the pipeline, "
      "peak <= 16 MiB; archive <= 1.01 of zip -6)")
print(f"   opening against openssl enc -d + unzip -t + unzip -o, per workload ({threads} threads):")
open_targets = {"text": 0.18}
for w in ("text", "random", "small", "mixed", "repeated"):
    lt, lm = load(f"open-lomre-{w}")
    pt, pm = load(f"open-pipe-{w}")
    ratio = statistics.median(lt) / statistics.median(pt)
    ok &= ratio <= open_targets.get(w, 1.0) and max(lm) / 1024 <= 16
    target = f" (target <= {open_targets[w]:.2f})" if w in open_targets else ""
    print(f"     {w:8}: lomre {statistics.median(lt):7.2f} s  pipeline {statistics.median(pt):7.2f} s"
          f"  ratio {ratio:.2f}{target}  lomre peak {max(lm) / 1024:.1f} MiB")
lt, lm = load("lomre-dec")
pt, pm = load("pipe-dec")
ratio = statistics.median(lt) / statistics.median(pt)
ok &= ratio <= 0.15 and max(lm) / 1024 <= 16
print(f"     all     : ratio {ratio:.2f} (target <= 0.15), lomre peak {max(lm) / 1024:.1f} MiB"
      " (target <= 16 MiB)")
enc_t, enc_m = load("gib-enc")
dec_t, dec_m = load("gib-dec")
seal, opening = statistics.median(enc_t), statistics.median(dec_t)
ok &= seal <= 2 * opening and max(enc_m) / 1024 <= 16 and max(dec_m) / 1024 <= 16
print(f"   1 GiB incompressible ({threads} threads): seal {seal:.2f} s peak {max(enc_m) / 1024:.1f} MiB,"
      f" open {opening:.2f} s peak {max(dec_m) / 1024:.1f} MiB, seal/open {seal / opening:.2f}"
      " (target <= 2, peaks <= 16 MiB)")
print("   periods, archive against zip -6 (same: one container for 1, 2, 3 and 8 threads):")
for row in (l.split() for l in open(f"{work}/periods") if l.strip()):
    period, ours, zipped, same = int(row[0]), int(row[1]), int(row[2]), row[3]
    ok &= ours <= zipped * 1.01 and same == "same"
    print(f"     {period:6} B: {ours:9} bytes, zip -6 {zipped:9}, ratio {ours / zipped:.4f} {same}")
print("   scaling, text file (lomre against pigz -6 -p N | openssl enc):")
for n in (l.strip() for l in open(f"{work}/scaling") if l.strip()):
    lt, lm = load(f"scale-lomre-{n}")
    line = f"     {n} threads: lomre {statistics.median(lt):7.2f} s peak {max(lm) / 1024:5.1f} MiB"
    try:
        pt, _ = load(f"scale-pigz-{n}")
    except (FileNotFoundError, IndexError):
        pt = []
    if pt:
        line += (f" | pigz {statistics.median(pt):7.2f} s"
                 f" ratio {statistics.median(lt) / statistics.median(pt):.2f}")
    print(line)
print("   all targets met" if ok else "   SOME TARGETS MISSED")
PY
