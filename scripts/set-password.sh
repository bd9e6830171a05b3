#!/usr/bin/env bash
# Installs the password check of the windowed build: writes the hash key of
# the [Password] section of a settings file. Installed as lomre-set-password.
#
#   lomre-set-password                 asks for the password twice, without echo, and
#                                      writes the system file as root (0640, group
#                                      orv-lomre where the package made it), else the
#                                      user's file
#   lomre-set-password --file PATH     writes the settings file PATH (a portable copy)
#   lomre-set-password --no-check      lets any password in ("na")
#   scripts/set-password.sh PROGRAM    writes the file beside PROGRAM (a build tree):
#                                      the program's path with ".ini" in place of its extension
#
# With standard input that is not a terminal the password is its first line,
# without its line end (LF or CR LF).
# LOMRE_SYSTEM_GROUP names the system file's group in place of orv-lomre.
# The check value is the Base64 text of the MD5 digest of the password's
# Windows-1252 bytes. The password is never shown, never put on a command
# line and never written anywhere but into the digest.
set -euo pipefail

me=$(basename -- "$0")
usage() {
  echo "usage: $me [--no-check] [--file PATH | PROGRAM]" >&2
  exit 1
}

# The first absolute folder of a colon-separated list, or the fallback.
first_absolute() {
  local IFS=: folder
  for folder in $1; do
    case "$folder" in /*) printf '%s\n' "$folder"; return ;; esac
  done
  printf '%s\n' "$2"
}

no_check=0
ignore_link=0
settings=""
program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-check) no_check=1 ;;
    --file) [ $# -ge 2 ] || usage; settings=$2; shift ;;
    --file=*) settings=${1#--file=} ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) [ -z "$program" ] || usage; program=$1 ;;
  esac
  shift
done
[ -z "$settings" ] || [ -z "$program" ] || usage

# A new file's mode and its folder's: the system file is read by the members
# of the group the package makes (it holds only the check value), by every
# user where there is no such group; the user's file holds the paths the
# window remembers too, so it is the user's alone.
new_mode=0644
folder_mode=0755
system_group=""
if [ -n "$program" ]; then
  dir=$(dirname -- "$program")
  name=$(basename -- "$program")
  case "$name" in
    ?*.*) stem=${name%.*} ;;
    *) stem=$name ;;
  esac
  settings="$dir/$stem.ini"
elif [ -z "$settings" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    config=$(first_absolute "${XDG_CONFIG_DIRS:-}" /etc/xdg)
    # LOMRE_SYSTEM_GROUP names another group (tests use one that exists).
    group=${LOMRE_SYSTEM_GROUP:-orv-lomre}
    if getent group "$group" >/dev/null 2>&1; then
      system_group=$group
      new_mode=0640
    fi
  else
    config=$(first_absolute "${XDG_CONFIG_HOME:-}" "${HOME:?HOME is not set}/.config")
    new_mode=0600
    folder_mode=0700
  fi
  settings="$config/orv-lomre/lomre-gui.ini"
  # The program reads no link here: the new file takes the link's place.
  ignore_link=1
fi
dir=$(dirname -- "$settings")
stem=$(basename -- "$settings")
if [ ! -d "$dir" ]; then
  (umask "$(printf '%04o' $((0777 & ~folder_mode)))" && mkdir -p -- "$dir")
fi

if [ $no_check -eq 1 ]; then
  value=na
else
  if [ -t 0 ]; then
    IFS= read -r -s -p "Passord: " password
    echo >&2
    IFS= read -r -s -p "Gjenta passord: " again
    echo >&2
    if [ "$password" != "$again" ]; then
      echo "$me: the two passwords differ; nothing written" >&2
      exit 1
    fi
    unset again
  else
    # A CR before the line feed is no part of the password (a file or pipe
    # written on Windows), as for lomre -password_from.
    if IFS= read -r password; then
      password=${password%$'\r'}
    fi
  fi
  if [ -z "${password:-}" ]; then
    echo "$me: an empty password cannot be used; nothing written" >&2
    exit 1
  fi
  # printf is a shell builtin, so the password never shows in a process list.
  if ! value=$(printf '%s' "$password" | iconv -f UTF-8 -t WINDOWS-1252 |
               openssl dgst -md5 -binary | base64); then
    echo "$me: the password holds characters that Windows-1252 lacks; choose another" >&2
    exit 1
  fi
  unset password
fi

# Rewrite only the hash key; every other line of an existing file stays.
tmp=$(mktemp "$dir/.$stem.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
if [ -f "$settings" ] && { [ $ignore_link -eq 0 ] || [ ! -L "$settings" ]; }; then
  cat -- "$settings" > "$tmp"
  chmod --reference="$settings" -- "$tmp"
else
  chmod "$new_mode" -- "$tmp"
fi
# The system file is the group's, whatever mode an older copy had.
if [ -n "$system_group" ]; then
  chgrp "$system_group" -- "$tmp"
  chmod "$new_mode" -- "$tmp"
fi
awk -v value="$value" '
  function trim(s) { gsub(/^[ \t]+|[ \t\r]+$/, "", s); return s }
  /^[ \t]*\[/ {
    if (insection && !done) { print "hash=" value; done = 1 }
    name = $0; sub(/^[ \t]*\[/, "", name); sub(/\].*$/, "", name)
    insection = (tolower(trim(name)) == "password")
    if (insection) seen = 1
    print; next
  }
  insection && !done {
    split($0, kv, "=")
    if (index($0, "=") > 0 && tolower(trim(kv[1])) == "hash") { print "hash=" value; done = 1; next }
  }
  { print }
  END {
    if (insection && !done) { print "hash=" value; done = 1 }
    if (!seen) { print "[Password]"; print "hash=" value }
  }
' "$tmp" > "$tmp.new"
cat -- "$tmp.new" > "$tmp"
rm -f -- "$tmp.new"
mv -f -- "$tmp" "$settings"
trap - EXIT
echo "Wrote the password check to $settings" >&2
