#!/bin/sh
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) and runs each for a
# bounded time, the time shared between them:
#  - plain archives through the engine both programs open with, and sealed
#    through the whole jobs that open, check and list containers, seeded
#    with the hostile archives in tests/data;
#  - the decrypting container view alone, seeded with the same archives
#    sealed with the fuzzer's fixed key;
#  - the window's settings file, seeded with tests/data/settings;
#  - hex and Base64, seeded with tests/data/encodings;
#  - the writer, from files the input describes (tests/data/writer), with
#    one thread and several, read back;
#  - the encrypting stream, in pieces (tests/data/stream);
#  - plain archives opened into a folder that fails at an operation, a call
#    or a byte the input chooses (tests/data/faults: six bytes that choose
#    the fault, then the archive);
#  - archives whose records lie past 4 GiB, over a sparse source
#    (tests/data/zip64);
#  - the console build's command line, whole (tests/data/command_line).
# Each target also starts from its part of tests/data/fuzz-corpora.tar.gz,
# the merged corpora of a long run (<target>/ in it), unpacked into
# <build folder>/seed-corpora/.
# The targets keep their scratch files on /dev/shm when there is one.
# Usage: scripts/run-fuzz.sh [seconds in all] [build folder]
#        scripts/run-fuzz.sh --long [seconds each] [build folder]
#        scripts/run-fuzz.sh --long --cores LIST [--minutes M] [--targets "T..."]
#                            [seconds] [build folder]
# The time is the first argument, else LOMRE_FUZZ_SECONDS, else 60 seconds.
# Inputs that crash are written to <build folder>/findings/.
# Where the build has ISA-L, the two inflaters are then fuzzed side by side
# (for as long as each target above, or LOMRE_FUZZ_INFLATE_SECONDS).
# With --long each target runs for the time given (1800 s by default) with
# a worker on every core (-fork), its corpus is then merged down to the
# inputs that add coverage (<build folder>/merged-<target>/), and a table
# gives each target's runs, coverage, corpus and findings.
# With --cores (a taskset list such as 9-14) the long run is side by side:
# every target (or those --targets names) runs at once for the same time
# (--minutes, else the seconds given, else 1800 s), each pinned to its
# share of those cores (core i goes to target i modulo the count; with
# fewer cores than targets they take turns on them) with a worker per core
# of its own; the table then also gives seconds and runs per second per
# core.
set -eu

long=0
cores=""
only=""
if [ "${1:-}" = "--long" ]; then
  long=1
  shift
  minutes=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --cores) cores="$2" && shift 2 ;;
      --minutes) minutes="$2" && shift 2 ;;
      --targets) only="$2" && shift 2 ;;
      *) break ;;
    esac
  done
  if [ -n "$minutes" ]; then
    set -- "$((minutes * 60))" "${1:-}"
  else
    set -- "${1:-1800}" "${2:-}"
  fi
fi
seconds="${1:-${LOMRE_FUZZ_SECONDS:-60}}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-}"
build="${build:-$root/build-fuzz}"
# Full paths: the command-line target runs in a folder of its own.
mkdir -p "$build"
build="$(cd "$build" && pwd)"
targets="archive_open_fuzzer decrypt_job_fuzzer test_list_fuzzer container_view_fuzzer settings_file_fuzzer encodings_fuzzer writer_round_trip_fuzzer cipher_stream_fuzzer fault_open_fuzzer zip64_sparse_fuzzer command_line_fuzzer"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOMRE_FUZZ=ON -DLOMRE_SANITIZE=ON \
  -DLOMRE_BUILD_GUI=OFF -DLOMRE_BUILD_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -j"${LOMRE_JOBS:-$(nproc)}"

seeds="$build/seed-corpora"
rm -rf "$seeds" && mkdir -p "$seeds"
if [ -f "$root/tests/data/fuzz-corpora.tar.gz" ]; then
  tar -xzf "$root/tests/data/fuzz-corpora.tar.gz" -C "$seeds"
fi

findings="$build/findings"
mkdir -p "$findings"
count=$(echo "$targets" | wc -w)
share=$((seconds / count))
[ "$share" -ge 1 ] || share=1
# A long run gives each target the whole time, on every core (or, side by
# side, on its share of the cores given).
workers=""
side=0
if [ "$long" = 1 ]; then
  share="$seconds"
  workers="-fork=${LOMRE_JOBS:-$(nproc)} -ignore_crashes=1"
  printf '%-28s %12s %8s %10s %8s %8s %10s %9s\n' target runs seconds runs/s/core cov corpus \
    bytes findings >"$build/long-table"
  if [ -n "$cores" ]; then
    side=1
    # The cores one by one: "9-11,13" is 9 10 11 13.
    corelist=$(echo "$cores" | tr ',' '\n' | while IFS=- read -r from to; do
      seq "$from" "${to:-$from}"
    done | tr '\n' ' ')
    chosen="${only:-$targets inflate_differential_fuzzer}"
    ncores=$(echo "$corelist" | wc -w)
    ntargets=$(echo "$chosen" | wc -w)
  fi
fi

# wanted <target>: whether this run fuzzes the target.
wanted() {
  [ "$side" = 1 ] || return 0
  case " $chosen " in
    *" $1 "*) return 0 ;;
    *) return 1 ;;
  esac
}

# coresof <target>: its cores in a side-by-side run, as a taskset list.
coresof() {
  k=0
  for t in $chosen; do
    [ "$t" = "$1" ] && break
    k=$((k + 1))
  done
  i=0
  mine=""
  for c in $corelist; do
    if [ "$ncores" -ge "$ntargets" ] && [ $((i % ntargets)) = "$k" ]; then
      mine="${mine:+$mine,}$c"
    elif [ "$ncores" -lt "$ntargets" ] && [ "$i" = $((k % ncores)) ]; then
      mine="$c"
    fi
    i=$((i + 1))
  done
  echo "$mine"
}

# finish <target> <corpus> <log> <cores it had>: after a long run, merges
# the corpus and adds the target's line to the table.
finish() {
  [ "$long" = 1 ] || return 0
  merged="$build/merged-$1"
  rm -rf "$merged" && mkdir -p "$merged"
  "$build/bin/$1" -merge=1 "$merged" "$2" >/dev/null 2>&1 || true
  runs=$(grep -oE '^#[0-9]+' "$3" | tail -1 | tr -d '#')
  cov=$(grep -oE 'cov: [0-9]+' "$3" | tail -1 | cut -d' ' -f2)
  files=$(find "$merged" -type f | wc -l)
  bytes=$(du -sb "$merged" | cut -f1)
  found=$(find "$findings" -name "$1-*" -type f 2>/dev/null | wc -l)
  rate=$(awk -v r="${runs:-0}" -v s="$share" -v c="$4" 'BEGIN { printf "%.1f", r / s / c }')
  printf '%-28s %12s %8s %10s %8s %8s %10s %9s\n' "$1" "${runs:-0}" "$share" "$rate" "${cov:-0}" \
    "$files" "$bytes" "$found" >>"$build/long-table"
}

# run <target> <seed files>...: the fuzzers add inputs to a corpus of their
# own; the committed seeds stay as they are.
run() {
  target="$1"
  shift
  wanted "$target" || return 0
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  cp "$@" "$corpus"/
  if [ -d "$seeds/$target" ]; then
    cp "$seeds/$target"/* "$corpus"/
  fi
  fuzz "$target" "$corpus" 10
}

# fuzz <target> <corpus> <timeout>: one run of the target; a short run that
# finds something stops the script with the fuzzer's status.
fuzz() {
  if [ "$side" = 1 ]; then
    # Started now, finished when every target has run.
    mine=$(coresof "$1")
    n=$(echo "$mine" | tr ',' ' ' | wc -w)
    # shellcheck disable=SC2086
    taskset -c "$mine" "$build/bin/$1" "$2" -fork="$n" -ignore_crashes=1 \
      -max_total_time="$share" -max_len=16384 -timeout="$3" -rss_limit_mb=2048 \
      -artifact_prefix="$findings/$1-" -print_final_stats=1 >"$build/log-$1" 2>&1 &
    # Its share of a core: all of its own, or a turn on one it shares.
    part=$(awk -v n="$n" -v c="$ncores" -v t="$ntargets" 'BEGIN { print (c >= t ? n : c / t) }')
    started="$started $1:$2:$part"
    echo "run-fuzz: $1 on cores $mine for $share s"
    return 0
  fi
  status=0
  # shellcheck disable=SC2086
  "$build/bin/$1" "$2" $workers \
    -max_total_time="$share" -max_len=16384 -timeout="$3" -rss_limit_mb=2048 \
    -artifact_prefix="$findings/$1-" -print_final_stats=1 >"$build/log-$1" 2>&1 || status=$?
  tail -n 25 "$build/log-$1"
  finish "$1" "$2" "$build/log-$1" "${LOMRE_JOBS:-$(nproc)}"
  if [ "$status" != 0 ] && [ "$long" = 0 ]; then
    echo "run-fuzz: $1 stopped with status $status; the input is in $findings/" >&2
    exit "$status"
  fi
}

started=""
run archive_open_fuzzer "$root"/tests/data/*.zip
# The same archives, sealed by the target itself, through the whole job.
# The job's seeds start with three bytes that choose how it runs and what
# the person at its questions does: run as the console does; with the
# window's questions, declining to replace files; agreeing; agreeing with
# the first file read-only until the person is told it is locked; asked to
# stop at the first progress report; with the window, and the container
# gone; and the container shrinking to half at the second report.
job="$build/seeds-job"
rm -rf "$job" && mkdir -p "$job"
for zip in "$root"/tests/data/*.zip; do
  n=0
  for choice in '\000\000\000' '\001\000\000' '\005\000\000' '\007\000\001' '\005\001\000' \
    '\001\000\010' '\000\002\040'; do
    n=$((n + 1))
    # shellcheck disable=SC2059
    printf "$choice" >"$job/$n-$(basename "$zip")"
    cat "$zip" >>"$job/$n-$(basename "$zip")"
  done
done
run decrypt_job_fuzzer "$job"/*
run test_list_fuzzer "$root"/tests/data/*.zip

# Key: SHA-256 of "pw"; the fixed vector of every container.
key=30c952fab122c3f9759f02a6d95c3758b246b4fee239957b2d4fee46e26170c4
iv=36303238343035353631383730393436
sealed="$build/seeds-container"
mkdir -p "$sealed"
for zip in "$root"/tests/data/*.zip; do
  openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$zip" \
    -out "$sealed/$(basename "$zip" .zip).orvlomre"
done
run container_view_fuzzer "$sealed"/*.orvlomre

# The window's settings file; a seed's first three bytes choose the value
# written and where it goes, the rest is the file.
run settings_file_fuzzer "$root"/tests/data/settings/*.ini

# Hex and Base64, as keys and vectors are read in them.
run encodings_fuzzer "$root"/tests/data/encodings/*.txt

# The writer, from files the input describes, read back.
run writer_round_trip_fuzzer "$root"/tests/data/writer/*

# The encrypting stream a seal writes through, in pieces the input chooses.
run cipher_stream_fuzzer "$root"/tests/data/stream/*

# Plain archives into a folder that fails where the input says.
run fault_open_fuzzer "$root"/tests/data/faults/*

# Archives past 4 GiB over a sparse source, and the Zip64 fields.
run zip64_sparse_fuzzer "$root"/tests/data/zip64/*

# The console build's command line.
run command_line_fuzzer "$root"/tests/data/command_line/*

# The two inflaters of the reader side by side on the same raw Deflate data,
# where the build has ISA-L; its own time (LOMRE_FUZZ_INFLATE_SECONDS, else
# the share of each target above). Seeds are raw streams of every block type;
# the first byte of an input is how the stream is cut into pieces.
inflate_seconds="${LOMRE_FUZZ_INFLATE_SECONDS:-$share}"
if wanted inflate_differential_fuzzer &&
  cmake --build "$build" --target help | grep -q '^inflate_differential_fuzzer:'; then
  cmake --build "$build" --target inflate_differential_fuzzer -j"${LOMRE_JOBS:-$(nproc)}"
  deflated="$build/corpus-inflate"
  mkdir -p "$deflated"
  python3 - "$deflated" <<'PY'
import os, sys, zlib
folder = sys.argv[1]
text = b"".join(b"line %d of the ledger, account %d\n" % (i, i % 97) for i in range(400))
noise = os.urandom(3000)
streams = {"empty": b"", "text": text, "noise": noise, "mixed": text[:6000] + noise + text[:3000]}
for name, data in streams.items():
    for level, strategy in ((0, zlib.Z_DEFAULT_STRATEGY), (1, zlib.Z_DEFAULT_STRATEGY),
                            (6, zlib.Z_DEFAULT_STRATEGY), (9, zlib.Z_FIXED), (6, zlib.Z_HUFFMAN_ONLY)):
        c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
        raw = c.compress(data) + c.flush()
        for piece in (0, 31, 255):
            with open(os.path.join(folder, f"{name}-{level}-{strategy}-{piece}"), "wb") as out:
                out.write(bytes([piece]) + raw)
PY
  if [ -d "$seeds/inflate_differential_fuzzer" ]; then
    cp "$seeds/inflate_differential_fuzzer"/* "$deflated"/
  fi
  # A large stream cut into 1-byte pieces takes seconds under the sanitizers.
  [ "$side" = 1 ] || share="$inflate_seconds"
  fuzz inflate_differential_fuzzer "$deflated" 30
fi
if [ "$side" = 1 ]; then
  wait
  for one in $started; do
    name="${one%%:*}"
    rest="${one#*:}"
    grep -E '^#[0-9]+' "$build/log-$name" | tail -n 1
    finish "$name" "${rest%:*}" "$build/log-$name" "${rest##*:}"
  done
fi
if [ "$long" = 1 ]; then
  cat "$build/long-table"
fi
