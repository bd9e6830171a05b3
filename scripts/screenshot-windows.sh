#!/usr/bin/env bash
# Takes the Windows window's screenshots in docs/screenshots/ from the real
# lomre-gui.exe under Wine on a virtual X display: the password gate, the
# main window, the age question and the bar while a large file is sealed
# (windows-gate.png, windows-main.png, windows-question.png,
# windows-progress.png).
#
#   scripts/screenshot-windows.sh [BUILD_DIR]      (default: build-windows)
#
# Needs wine, xvfb-run, xdotool and ImageMagick's import
# (scripts/install-deps.sh).
set -euo pipefail

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$root/build-windows}
build=$(cd -- "$build" && pwd)
program=$build/bin/lomre-gui.exe
out=$root/docs/screenshots

if [ "${LOMRE_SCREENSHOT_INNER:-}" != 1 ]; then
  for tool in wine xvfb-run xdotool import; do
    command -v "$tool" > /dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
  done
  [ -f "$program" ] || { echo "$0: build $program first" >&2; exit 1; }
  mkdir -p "$out"
  LOMRE_SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build"
fi

# From here on we run inside the virtual display, with a Wine prefix of its
# own: the tests' prefixes draw no windows.
export WINEPREFIX=$build/wine-prefix-screens
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  wineserver -k 2> /dev/null || true
  cp -- "$work/log" "$build/screenshot-wine.log" 2> /dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT

# A copy of the program with its settings file beside it; the check value
# is the MD5 of "Passord1" in Base64.
cp -- "$program" "$work/lomre-gui.exe"
windows_work="Z:${work//\//\\}"
mkdir -p "$work/ut"
cat > "$work/lomre-gui.ini" <<INI
[Password]
hash=aOqlBJQfNXUCiKGUeBeF5w==
[Placement]
Top=40
Left=40
Width=718
Height=237
[LastUsedPaths]
FileToEncrypt=C:\\Users\\kari\\Documents\\rapport.pdf
EncryptToFolder=C:\\Users\\kari\\Utg\u00e5ende
EncryptedFile=C:\\Users\\kari\\Downloads\\budsjett.xlsx_2024.03.07.09.05.03.orvlomre
DecryptToFolder=C:\\Users\\kari\\Documents
INI
sed -i 's/\\u00e5/\xc3\xa5/' "$work/lomre-gui.ini"

wait_for_window() {
  local name=$1 id=
  for _ in $(seq 1 150); do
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

shoot() {
  local id=$1 file=$2
  sleep 0.7  # let the window finish painting
  import -window "$id" "$file"
  echo "Wrote $file"
}

# A file written two hours ago brings the age question; a large new one
# keeps the bar on the screen for a while.
printf 'rapport\n' > "$work/rapport.pdf"
touch -d '2 hours ago' "$work/rapport.pdf"
head -c 1200M /dev/urandom > "$work/stor.bin"

bash "$root/scripts/wine-run.sh" "$WINEPREFIX" "$work/lomre-gui.exe" > "$work/log" 2>&1 &
pid=$!

gate=$(wait_for_window 'Oppgi passord')
xdotool windowfocus --sync "$gate"
xdotool type --delay 40 'Passord'
shoot "$gate" "$out/windows-gate.png"
xdotool type --delay 40 '1'
xdotool key Return

main=$(wait_for_window "^Orv Lomre$")
shoot "$main" "$out/windows-main.png"

# The focus is on "Krypter fil"; Tab goes to the folder, then the file, and
# each field's text is selected as the focus comes to it.
xdotool windowfocus --sync "$main"
xdotool key Tab
xdotool type --delay 5 "$windows_work\\ut"
xdotool key Tab
xdotool type --delay 5 "$windows_work\\rapport.pdf"
xdotool key shift+Tab shift+Tab space
question=$(wait_for_window '^Bekreft$')
shoot "$question" "$out/windows-question.png"
xdotool windowfocus --sync "$question"
xdotool key Escape

# A second run starts with the large file in the encrypt group: "Krypter
# fil", which has the focus, seals it and the bar shows.
kill "$pid" 2> /dev/null || true
wait "$pid" 2> /dev/null || true
cat > "$work/lomre-gui.ini" <<INI
[Password]
hash=aOqlBJQfNXUCiKGUeBeF5w==
[Placement]
Top=40
Left=40
Width=718
Height=237
[LastUsedPaths]
FileToEncrypt=$windows_work\stor.bin
EncryptToFolder=$windows_work\ut
INI
bash "$root/scripts/wine-run.sh" "$WINEPREFIX" "$work/lomre-gui.exe" > "$work/log" 2>&1 &
pid=$!
gate=$(wait_for_window 'Oppgi passord')
xdotool windowfocus --sync "$gate"
xdotool type --delay 40 'Passord1'
xdotool key Return
main=$(wait_for_window '^Orv Lomre$')
sleep 1
xdotool windowfocus --sync "$main"
xdotool key space
sleep 2
shoot "$main" "$out/windows-progress.png"
# Escape stops the job; it says so and removes what it wrote.
xdotool key Escape
sleep 2
xdotool key Return
