#!/usr/bin/env bash
# Installs the password check of the windowed build: writes the [Password]
# section of the settings file that lives beside the program (the program's
# path with ".ini" in place of its extension).
#
#   scripts/set-password.sh PROGRAM            asks for the password twice, without echo
#   scripts/set-password.sh PROGRAM < file     reads the password from the first line
#   scripts/set-password.sh --no-check PROGRAM lets any password in ("na")
#
# The check value is the Base64 text of the MD5 digest of the password's
# Windows-1252 bytes. The password is never shown, never put on a command
# line and never written anywhere but into the digest.
set -euo pipefail

usage() {
  echo "usage: $0 [--no-check] PROGRAM" >&2
  exit 1
}

no_check=0
if [ "${1:-}" = "--no-check" ]; then
  no_check=1
  shift
fi
[ $# -eq 1 ] || usage
program=$1

dir=$(dirname -- "$program")
name=$(basename -- "$program")
case "$name" in
  ?*.*) stem=${name%.*} ;;
  *) stem=$name ;;
esac
settings="$dir/$stem.ini"

if [ $no_check -eq 1 ]; then
  value=na
else
  if [ -t 0 ]; then
    IFS= read -r -s -p "Passord: " password
    echo >&2
    IFS= read -r -s -p "Gjenta passord: " again
    echo >&2
    if [ "$password" != "$again" ]; then
      echo "$0: the two passwords differ; nothing written" >&2
      exit 1
    fi
    unset again
  else
    IFS= read -r password || [ -n "${password:-}" ] || true
  fi
  if [ -z "${password:-}" ]; then
    echo "$0: an empty password cannot be used; nothing written" >&2
    exit 1
  fi
  # printf is a shell builtin, so the password never shows in a process list.
  if ! value=$(printf '%s' "$password" | iconv -f UTF-8 -t WINDOWS-1252 |
               openssl dgst -md5 -binary | base64); then
    echo "$0: the password holds characters that Windows-1252 lacks; choose another" >&2
    exit 1
  fi
  unset password
fi

# Rewrite only the hash key; every other line of an existing file stays.
tmp=$(mktemp "$dir/.$stem.ini.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
if [ -f "$settings" ]; then
  cat -- "$settings" > "$tmp"
  chmod --reference="$settings" -- "$tmp"
else
  chmod 0644 -- "$tmp"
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
