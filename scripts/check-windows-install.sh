#!/usr/bin/env bash
# Installs the Windows installer into a fresh Wine prefix on a virtual X
# display and uses what it installed as a person would, then uninstalls it:
#  - install (msiexec /qn): every file under C:\Program Files\Orv Lomre is
#    the zip's, byte for byte; the Start menu's shortcuts; the .orvlomre
#    file type's keys (its class, icon and "open" command) and the
#    uninstall entry;
#  - the password tool: the check it writes into the user's settings file
#    is the Base64 MD5 of the password's Windows-1252 bytes;
#  - the installed lomre.exe and the Linux lomre seal the same file, time
#    and password into the same container bytes, and each opens the other's;
#  - with the window installed: a double-click (wine start FILE.orvlomre)
#    starts lomre-gui.exe at the gate; a wrong password is refused; the
#    right one opens the main window, which opens the container into the
#    last used folder; the same again asks whether to replace the files
#    (No leaves the folder as it was, Yes replaces them); from the Start
#    menu's shortcut, sealing a file written two hours ago asks the age
#    question (No seals nothing, Yes seals), and that container holds the
#    same bytes as the Linux lomre's and lomre.exe's of the same file;
#    screenshots of the gate, the main window and the question;
#  - uninstall (msiexec /x /qn): the files, the shortcuts and the keys are
#    gone.
# Prints a table (step, what was checked, result), also written with the
# screenshots and the installer's logs into the log folder. Fails on the
# first check that fails, saying what was found; ends the display and the
# Wine server it started on every way out.
#
#   scripts/check-windows-install.sh [MSI] [ZIP] [LINUX_LOMRE]
#     (default dist/orv-lomre-<version>-windows-x64.{msi,zip}, build/bin/lomre)
# LOMRE_E2E_LOG names the log folder (default build-windows/install-check);
# LOMRE_E2E_WINDOW=no leaves out the steps in the window.
# Needs Xvfb, xdotool, ImageMagick's import, Wine and unzip
# (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
version=$(sed -nE 's/^project\(OrvLomre VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
msi=$(realpath -m "${1:-dist/orv-lomre-$version-windows-x64.msi}")
zip=$(realpath -m "${2:-dist/orv-lomre-$version-windows-x64.zip}")
linux_lomre=$(realpath -m "${3:-build/bin/lomre}")
log=${LOMRE_E2E_LOG:-$root/build-windows/install-check}
for file in "$msi" "$zip" "$linux_lomre"; do
  [ -f "$file" ] || { echo "check-windows-install: $file is missing; build it first" >&2; exit 1; }
done
for tool in Xvfb xdotool import wine wineserver unzip; do
  command -v "$tool" >/dev/null || { echo "check-windows-install: $tool is missing" >&2; exit 1; }
done
rm -rf "$log"
mkdir -p "$log"

work=$(mktemp -d "${TMPDIR:-/tmp}/lomre-install.XXXXXX")
export WINEPREFIX=$work/prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer, and no menu entries on the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export LC_ALL=C.UTF-8
# Both programs write local times into the archive: the same zone for both.
export TZ=UTC
xvfb_pid=
started=$SECONDS

# The table: one row per check.
rows=()
row() {
  rows+=("$(printf '%-20s | %-70s | %s' "$1" "$2" "$3")")
}
print_table() {
  {
    printf '%-20s | %-70s | %s\n' "step" "checked" "result"
    printf '%s\n' "---------------------+------------------------------------------------------------------------+-------"
    printf '%s\n' "${rows[@]}"
  } | tee "$log/table.txt"
}
cleanup() {
  local status=$?
  print_table
  echo "check-windows-install: $((SECONDS - started)) s; log in $log"
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  return "$status"
}
trap cleanup EXIT
# The step's row says FAILED with what was found, and the run ends.
# With a display, the windows then shown are listed and photographed.
fail() {
  row "$1" "$2" "FAILED"
  echo "check-windows-install: $1: $2" >&2
  if [ -n "${DISPLAY:-}" ] && [ -n "$xvfb_pid" ]; then
    local id
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null || true); do
      echo "  window $id: '$(xdotool getwindowname "$id" 2>/dev/null || true)'" >&2
    done
    import -window root "$log/failure.png" 2>/dev/null || true
  fi
  # A program that crashed says so in the log of the starts.
  grep -h 'Unhandled' "$log"/start.log 2>/dev/null | sed 's/^/  /' >&2 || true
  exit 1
}

# A display of our own, on the first free number.
for number in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
done
Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >"$log/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=:$number
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$number" ] && break
  sleep 0.1
done
[ -e "/tmp/.X11-unix/X$number" ] || fail "display" "Xvfb :$number did not start (xvfb.log)"

timeout 300 wineboot -i >"$log/wineboot.log" 2>&1 ||
  fail "prefix" "wineboot did not make the prefix (wineboot.log)"
# A program that crashes leaves its backtrace in the log, not a dialog.
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1 || fail "prefix" "cannot turn Wine's crash dialog off"
row "prefix" "a fresh Wine prefix on display :$number" "ok"

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
program_files="$WINEPREFIX/drive_c/Program Files/Orv Lomre"
installed='C:\Program Files\Orv Lomre'
# A registry key's default or named value, as `reg query` prints it.
reg_value() {
  local key=$1 name=${2:-}
  local args=(/ve)
  [ -n "$name" ] && args=(/v "$name")
  timeout 60 wine reg query "$key" "${args[@]}" 2>/dev/null | tr -d '\r' |
    sed -nE 's/^ +[^ ].* +REG_[A-Z_]+ +(.*)$/\1/p' | head -n 1
}
reg_has() { timeout 60 wine reg query "$1" >/dev/null 2>&1; }
# The lomre-gui.exe processes of this prefix (another prefix's are not ours).
own_gui() {
  local pid
  for pid in $(pgrep -f 'lomre-gui\.exe' || true); do
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      printf '%s %s\n' "$pid" "$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | sed 's/ *$//')"
    fi
  done
}

# Install.
timeout 300 wine msiexec /i "$(windows_path "$msi")" /qn /l*v "$(windows_path "$log/install.log")" ||
  fail "install" "msiexec /i ended with code $? (install.log)"
mapfile -t zipped < <(unzip -Z1 "$zip")
with_window=no
for name in "${zipped[@]}"; do
  [ -f "$program_files/$name" ] || fail "install" "$name is not in $installed"
  unzip -p "$zip" "$name" | cmp -s - "$program_files/$name" ||
    fail "install" "$installed\\$name differs from the zip's"
  [ "$name" = lomre-gui.exe ] && with_window=yes
done
extra=$(find "$program_files" -mindepth 1 | wc -l)
[ "$extra" -eq "${#zipped[@]}" ] || fail "install" "$installed holds $extra entries, the zip ${#zipped[@]}"
row "install" "msiexec /i /qn: ${#zipped[@]} files in $installed, each the zip's bytes" "ok"

product=$(grep -aoE 'ProductCode = \{[0-9A-F-]+\}' "$log/install.log" | head -n 1 | sed -E 's/.*(\{.*\})/\1/' || true)
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
if [ -z "$product" ] || ! reg_has "$uninstall_key"; then
  fail "install" "no uninstall entry for the product ${product:-(no ProductCode in install.log)}"
fi
[ "$(reg_value "$uninstall_key" DisplayName)" = "Orv Lomre" ] ||
  fail "install" "the uninstall entry's DisplayName is '$(reg_value "$uninstall_key" DisplayName)'"
row "install" "uninstall entry $product, DisplayName \"Orv Lomre\"" "ok"

# Where the installer put the Start menu (Wine gives the user's folder for
# a per-machine install too).
menu_windows=$(tr -d '\r' <"$log/install.log" |
  sed -nE 's/^Property\(S\): ProgramMenuFolder = (.*)$/\1/p' | head -n 1)
menu_windows+="Orv Lomre"
menu=$(timeout 60 winepath -u "$menu_windows" 2>/dev/null | tr -d '\r')
if [ "$with_window" = yes ]; then
  for link in "Orv Lomre.lnk" "Sett passord.lnk"; do
    [ -f "$menu/$link" ] || fail "install" "no Start menu shortcut $link"
  done
  row "install" "Start menu\\Orv Lomre: \"Orv Lomre.lnk\", \"Sett passord.lnk\"" "ok"
  class=$(reg_value 'HKCR\.orvlomre')
  [ "$class" = OrvLomre.Container ] || fail "file type" "HKCR\\.orvlomre names '$class'"
  command_line=$(reg_value 'HKCR\OrvLomre.Container\shell\open\command')
  [ "$command_line" = "\"$installed\\lomre-gui.exe\" \"%1\"" ] ||
    fail "file type" "the open command is '$command_line'"
  icon=$(reg_value 'HKCR\OrvLomre.Container\DefaultIcon')
  [ "$icon" = "\"$installed\\lomre-gui.exe\",0" ] || fail "file type" "the icon is '$icon'"
  row "file type" "HKCR\\.orvlomre -> OrvLomre.Container; open: $command_line" "ok"
  row "file type" "DefaultIcon: $icon" "ok"
else
  row "install" "no lomre-gui.exe in this build: no shortcut, no file type to check" "skipped"
fi

# The password tool writes the user's settings file (none beside the
# programs in C:\Program Files).
user_settings=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming' -type d | head -n 1)/orv-lomre/lomre-gui.ini
expected_hash=$(printf '%s' 'Passord1' | iconv -f UTF-8 -t WINDOWS-1252 | openssl dgst -md5 -binary | base64)
printf 'Passord1\r\n' | timeout 60 wine "$installed\\lomre-set-password.exe" >"$log/set-password.out" 2>&1 ||
  fail "set password" "lomre-set-password.exe ended with code $? (set-password.out)"
[ -f "$user_settings" ] || fail "set password" "no settings file at $user_settings"
hash=$(tr -d '\r' <"$user_settings" | sed -nE 's/^hash=(.*)$/\1/p')
[ "$hash" = "$expected_hash" ] || fail "set password" "hash=$hash, not $expected_hash"
row "set password" "%APPDATA%\\orv-lomre\\lomre-gui.ini: hash=$hash (MD5 of cp1252, Base64)" "ok"
printf 'Passord1\r\n' | timeout 60 wine "$installed\\lomre-set-password.exe" \
  --file 'C:\no\such\folder\x.ini' >/dev/null 2>&1 &&
  fail "set password" "a file in a missing folder was reported written"
[ "$(tr -d '\r' <"$user_settings" | sed -nE 's/^hash=(.*)$/\1/p')" = "$expected_hash" ] ||
  fail "set password" "a failed run changed the user's file"
row "set password" "a target it cannot write: exit code 1, the user's file unchanged" "ok"

# The same file, time and password give the same container bytes.
mkdir -p "$work/in" "$work/linux" "$work/exe"
head -c 300000 /dev/urandom | base64 >"$work/in/rapport.txt"
printf 'gammel rapport\r\n' >"$work/in/gammel.txt"
touch -d '2 hours ago' "$work/in/gammel.txt"
"$linux_lomre" -encrypt -password=Passord1 "-files=$work/in/rapport.txt" \
  "-to_file=$work/linux.orvlomre" >/dev/null
timeout 120 wine "$installed\\lomre.exe" -encrypt -password=Passord1 \
  "-files=$(windows_path "$work/in/rapport.txt")" "-to_file=$(windows_path "$work/exe.orvlomre")" \
  >"$log/lomre-exe.out" 2>&1 || fail "console seal" "the installed lomre.exe ended with code $?"
cmp -s "$work/linux.orvlomre" "$work/exe.orvlomre" ||
  fail "console seal" "lomre.exe's container differs from the Linux lomre's"
row "console seal" "installed lomre.exe and Linux lomre: the same container bytes" "ok"
"$linux_lomre" -decrypt -password=Passord1 "-file=$work/exe.orvlomre" "-to_folder=$work/linux" >/dev/null
timeout 120 wine "$installed\\lomre.exe" -decrypt -password=Passord1 \
  "-file=$(windows_path "$work/linux.orvlomre")" "-to_folder=$(windows_path "$work/exe")" \
  >>"$log/lomre-exe.out" 2>&1 || fail "console open" "the installed lomre.exe ended with code $?"
cmp -s "$work/in/rapport.txt" "$work/linux/rapport.txt" && cmp -s "$work/in/rapport.txt" "$work/exe/rapport.txt" ||
  fail "console open" "an opened file differs from the original"
row "console open" "each opens the other's container: the original bytes" "ok"

if [ "$with_window" = yes ] && [ "${LOMRE_E2E_WINDOW:-yes}" = no ]; then
  row "window" "LOMRE_E2E_WINDOW=no: the window's steps left out" "skipped"
elif [ "$with_window" = yes ]; then
  # The first visible window whose title matches, within `seconds`.
  wait_for_window() {
    local pattern=$1 seconds=${2:-60} id=""
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
      id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
      if [ -n "$id" ]; then
        echo "$id"
        return 0
      fi
      sleep 0.2
    done
    return 1
  }
  # Waits until no visible window's title matches.
  wait_gone() {
    local pattern=$1 seconds=${2:-60}
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
      xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1 || return 0
      sleep 0.2
    done
    return 1
  }
  keys_to() {
    local id=$1
    shift
    local _
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      xdotool windowfocus "$id" 2>/dev/null || true
      sleep 0.3
      [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$id" ] && break
    done
    xdotool "$@"
  }
  shoot() {
    sleep 0.7
    import -window "$1" "$log/$2"
  }
  gate_title='Orv Lomre: Oppgi passord'
  main_title='^Orv Lomre$'
  message_title='^Orv krypterings klient$'
  # The gate's messages come before the application has a title: the
  # program's own name.
  gate_message_title='^Lomre-gui$'
  overwrite_title='^Filen\(e\) finnes fra f'
  age_title='^(Confirm|Bekreft)$'
  # Signs in at a new gate with the password.
  sign_in() {
    local gate
    gate=$(wait_for_window "$gate_title" 90) || fail "$1" "no window \"$gate_title\" within 90 s"
    keys_to "$gate" type --delay 30 "$2"
    xdotool key Return
  }
  close_main() {
    local main
    main=$(wait_for_window "$main_title" 30) || fail "$1" "no main window to close"
    keys_to "$main" key alt+F4
    wait_gone "$main_title" 30 || fail "$1" "the main window did not close"
    # Closing saves the placement and the four paths.
    tr -d '\r' <"$user_settings" | grep -qx '\[Placement\]' ||
      fail "$1" "closing the window saved no placement in $user_settings"
    local deadline=$((SECONDS + 30))
    while [ -n "$(own_gui)" ] && [ "$SECONDS" -lt "$deadline" ]; do
      sleep 0.3
    done
    [ -z "$(own_gui)" ] ||
      fail "$1" "lomre-gui.exe still runs 30 s after its window closed: $(own_gui | tr '\n' ';')"
  }
  # After an open the shell shows the folder (Wine's explorer, a window
  # named after the folder); it is closed, so it takes no keys meant for
  # the program.
  close_folder_window() {
    local shown
    shown=$(wait_for_window "^$1\$" 60) || fail "$2" "the shell showed no folder \"$1\""
    keys_to "$shown" key alt+F4
    wait_gone "^$1\$" 30 || fail "$2" "the folder window \"$1\" did not close"
  }

  # The last used folders, as the window saved them.
  mkdir -p "$work/ut" "$work/sealed"
  printf '[LastUsedPaths]\r\nEncryptedFile=\r\nDecryptToFolder=%s\r\nEncryptToFolder=%s\r\nFileToEncrypt=\r\n' \
    "$(windows_path "$work/ut")" "$(windows_path "$work/sealed")" >>"$user_settings"

  # A double-click: the shell's "open" of the container.
  timeout 60 wine start /unix "$work/exe.orvlomre" >"$log/start.log" 2>&1 ||
    fail "double-click" "wine start ended with code $?"
  gate=$(wait_for_window "$gate_title" 90) || fail "double-click" "no window \"$gate_title\" within 90 s"
  row "double-click" "wine start exe.orvlomre: lomre-gui.exe at the gate" "ok"
  keys_to "$gate" type --delay 30 'Passord'
  shoot "$gate" gate.png
  keys_to "$gate" type --delay 30 'x'
  xdotool key Return
  wrong=$(wait_for_window "$gate_message_title" 30) ||
    fail "wrong password" "no message \"Lomre-gui\" after a wrong password"
  keys_to "$wrong" key Return
  wait_gone "$gate_message_title" 30 || fail "wrong password" "the message did not close"
  gate=$(wait_for_window "$gate_title" 30) || fail "wrong password" "the gate did not come back"
  [ -z "$(ls -A "$work/ut")" ] || fail "wrong password" "something was written into the folder"
  row "wrong password" "\"Passordx\": a message, the gate again, nothing written" "ok"
  # The rejected text is selected: typing replaces it.
  keys_to "$gate" type --delay 30 'Passord1'
  xdotool key Return
  main=$(wait_for_window "$main_title" 60) || fail "gate" "no main window after the right password"
  row "gate" "\"Passord1\": the main window \"Orv Lomre\"" "ok"
  done_box=$(wait_for_window "$message_title" 60) ||
    fail "open" "no message \"Orv krypterings klient\" after the open at the start"
  shoot "$main" main-window.png
  keys_to "$done_box" key Return
  cmp -s "$work/in/rapport.txt" "$work/ut/rapport.txt" ||
    fail "open" "the window's rapport.txt differs from the original"
  row "open" "opened at the start into the last used folder: the original bytes" "ok"
  close_folder_window ut "open"
  row "open" "then the shell showed the folder (a window \"ut\")" "ok"
  close_main "open"

  # The same container again: the files are there, so it asks.
  printf 'endret\r\n' >"$work/ut/rapport.txt"
  before=$(cd "$work/ut" && ls -l --time-style=+%s.%N && md5sum rapport.txt)
  timeout 60 wine start /unix "$work/exe.orvlomre" >>"$log/start.log" 2>&1 ||
    fail "overwrite" "wine start ended with code $?"
  sign_in "overwrite" 'Passord1'
  question=$(wait_for_window "$overwrite_title" 60) || fail "overwrite" "no question \"Filen(e) finnes fra før\""
  keys_to "$question" key n
  wait_gone "$overwrite_title" 30 || fail "overwrite" "the question did not close on No"
  sleep 1
  [ "$before" = "$(cd "$work/ut" && ls -l --time-style=+%s.%N && md5sum rapport.txt)" ] ||
    fail "overwrite" "No changed the folder"
  row "overwrite" "\"Filen(e) finnes fra før\", No: the folder as it was" "ok"
  close_folder_window ut "overwrite"
  close_main "overwrite"
  timeout 60 wine start /unix "$work/exe.orvlomre" >>"$log/start.log" 2>&1 ||
    fail "overwrite" "wine start ended with code $?"
  sign_in "overwrite" 'Passord1'
  question=$(wait_for_window "$overwrite_title" 60) || fail "overwrite" "no question the second time"
  keys_to "$question" key y
  done_box=$(wait_for_window "$message_title" 60) || fail "overwrite" "no message after Yes"
  keys_to "$done_box" key Return
  cmp -s "$work/in/rapport.txt" "$work/ut/rapport.txt" || fail "overwrite" "Yes did not replace the file"
  row "overwrite" "Yes: the file replaced by the original bytes" "ok"
  close_folder_window ut "overwrite"
  close_main "overwrite"

  # From the Start menu: seal a file written two hours ago.
  timeout 60 wine start "$menu_windows\\Orv Lomre.lnk" \
    >>"$log/start.log" 2>&1 || fail "shortcut" "wine start of the shortcut ended with code $?"
  sign_in "shortcut" 'Passord1'
  main=$(wait_for_window "$main_title" 60) || fail "shortcut" "no main window from the Start menu"
  row "shortcut" "$menu_windows\\Orv Lomre.lnk: the gate, then the main window" "ok"
  # The focus starts on "Krypter fil"; the tab order goes on to the folder,
  # then the file.
  keys_to "$main" key Tab ctrl+a
  xdotool type --delay 10 "$(windows_path "$work/sealed")"
  xdotool key Tab ctrl+a
  xdotool type --delay 10 "$(windows_path "$work/in/gammel.txt")"
  xdotool key shift+Tab shift+Tab space
  question=$(wait_for_window "$age_title" 30) || fail "age question" "no question \"Confirm\" for a file two hours old"
  shoot "$question" question.png
  keys_to "$question" key n
  wait_gone "$age_title" 30 || fail "age question" "the question did not close on No"
  sleep 1
  [ -z "$(ls -A "$work/sealed")" ] || fail "age question" "No sealed a container all the same"
  row "age question" "a file written 2 hours ago asks; No: no container" "ok"
  keys_to "$main" key space
  question=$(wait_for_window "$age_title" 30) || fail "seal" "no question the second time"
  keys_to "$question" key y
  done_box=$(wait_for_window "$message_title" 120) || fail "seal" "no message after the seal"
  keys_to "$done_box" key Return
  mapfile -t sealed < <(ls "$work/sealed")
  [ "${#sealed[@]}" -eq 1 ] && [[ ${sealed[0]} =~ ^gammel\.txt_[0-9]{4}(\.[0-9]{2}){5}\.orvlomre$ ]] ||
    fail "seal" "the folder holds '${sealed[*]}'"
  row "seal" "Yes: ${sealed[0]}" "ok"
  close_main "seal"
  "$linux_lomre" -encrypt -password=Passord1 "-files=$work/in/gammel.txt" \
    "-to_file=$work/gammel-linux.orvlomre" >/dev/null
  timeout 120 wine "$installed\\lomre.exe" -encrypt -password=Passord1 \
    "-files=$(windows_path "$work/in/gammel.txt")" "-to_file=$(windows_path "$work/gammel-exe.orvlomre")" \
    >>"$log/lomre-exe.out" 2>&1 || fail "same bytes" "lomre.exe ended with code $?"
  cmp -s "$work/sealed/${sealed[0]}" "$work/gammel-linux.orvlomre" ||
    fail "same bytes" "the window's container differs from the Linux lomre's"
  cmp -s "$work/sealed/${sealed[0]}" "$work/gammel-exe.orvlomre" ||
    fail "same bytes" "the window's container differs from lomre.exe's"
  row "same bytes" "lomre-gui.exe, lomre.exe, Linux lomre: one container, $(stat -c %s "$work/gammel-exe.orvlomre") bytes" "ok"
fi

# Uninstall: nothing it installed is left. A program still running would
# keep its file until the next start of Windows.
deadline=$((SECONDS + 30))
while [ -n "$(own_gui)" ] && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.3
done
[ -z "$(own_gui)" ] ||
  fail "uninstall" "lomre-gui.exe still runs 30 s after its window closed: $(own_gui | tr '\n' ';')"
timeout 300 wine msiexec /x "$(windows_path "$msi")" /qn /l*v "$(windows_path "$log/uninstall.log")" ||
  fail "uninstall" "msiexec /x ended with code $? (uninstall.log)"
[ ! -e "$program_files" ] || fail "uninstall" "$installed is still there: $(ls -A "$program_files" | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "uninstall" "the Start menu folder is still there"
for key in 'HKCR\.orvlomre' 'HKCR\OrvLomre.Container' 'HKCU\Software\Orv Lomre' "$uninstall_key"; do
  ! reg_has "$key" || fail "uninstall" "$key is still there"
done
row "uninstall" "msiexec /x /qn: no files, no shortcuts, no file type, no uninstall entry" "ok"
[ -f "$user_settings" ] && row "uninstall" "the user's settings file stays (the password tool wrote it)" "ok"
