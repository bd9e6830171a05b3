#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/ from the real windowed build:
# runs lomre-gui on a virtual X display, photographs the password gate, types
# a password into it and photographs the main window; once at scale factor 1
# (gate.png, main-window.png, question.png: the age question) and once at 2
# on a 1280 by 800 screen (the same names with @2x), where the window is cut
# to the screen.
#
#   scripts/screenshot.sh [BUILD_DIR]      (default: build)
#
# Needs xvfb-run, xdotool and ImageMagick's import (scripts/install-deps.sh).
set -euo pipefail

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$root/build}
program=$build/bin/lomre-gui
out=$root/docs/screenshots

if [ "${LOMRE_SCREENSHOT_INNER:-}" != 1 ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" > /dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
  done
  [ -x "$program" ] || { echo "$0: build $program first" >&2; exit 1; }
  mkdir -p "$out"
  LOMRE_SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build"
fi

# From here on we run inside the virtual display.
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT

# A copy of the program, so its settings file lives in the scratch folder.
cp -- "$program" "$work/lomre-gui"
printf 'Passord1\n' | "$root/scripts/set-password.sh" "$work/lomre-gui" 2> /dev/null
cat >> "$work/lomre-gui.ini" <<'INI'
[Placement]
Top=40
Left=40
Width=702
Height=198
[LastUsedPaths]
FileToEncrypt=/home/kari/Dokumenter/rapport.pdf
EncryptToFolder=/home/kari/Utg\u00e5ende
EncryptedFile=/home/kari/Nedlastinger/budsjett.xlsx_2024.03.07.09.05.03.orvlomre
DecryptToFolder=/home/kari/Dokumenter
INI
sed -i 's/\\u00e5/\xc3\xa5/' "$work/lomre-gui.ini"

wait_for_window() {
  local name=$1 id=
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$name" 2> /dev/null | head -n1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  echo "$0: no window named '$name' appeared" >&2
  return 1
}

# The window's own pixels (the virtual display has no window manager, so
# there is no title bar).
shoot() {
  local id=$1 file=$2
  sleep 0.5  # let the window finish painting
  import -window "$id" "$file"
}

# One run of the program at `scale`, its pictures named with `suffix`.
shoot_at() {
  local scale=$1 suffix=$2
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$work/lomre-gui" > "$work/log" 2>&1 &
  pid=$!

  gate=$(wait_for_window 'Oppgi passord')
  xdotool windowfocus --sync "$gate"
  xdotool type --delay 40 'Passord'
  shoot "$gate" "$out/gate$suffix.png"
  xdotool type --delay 40 '1'
  xdotool key Return

  main=$(wait_for_window '^Orv Lomre$')
  shoot "$main" "$out/main-window$suffix.png"

  # A file written two hours ago, typed into the fields as a person does,
  # and "Krypter fil" (which has the focus) bring the age question.
  xdotool windowfocus --sync "$main"
  xdotool key Tab ctrl+a
  xdotool type --delay 5 "$work/ut"
  xdotool key Tab ctrl+a
  xdotool type --delay 5 "$work/rapport.pdf"
  xdotool key shift+Tab shift+Tab space
  question=$(wait_for_window '^Bekreft$')
  shoot "$question" "$out/question$suffix.png"
  xdotool windowfocus --sync "$question"
  xdotool key Escape
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  pid=
  # Each run starts from the same placement and paths.
  cp -- "$work/lomre-gui.ini.start" "$work/lomre-gui.ini"
  echo "Wrote $out/gate$suffix.png, $out/main-window$suffix.png and $out/question$suffix.png"
}

# The file to seal, written two hours ago, and a folder for the container.
mkdir -p "$work/ut"
printf 'rapport\n' > "$work/rapport.pdf"
touch -d '2 hours ago' "$work/rapport.pdf"
cp -- "$work/lomre-gui.ini" "$work/lomre-gui.ini.start"
shoot_at 1 ""
shoot_at 2 "@2x"
