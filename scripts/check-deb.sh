#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents and control fields,
# lintian (no errors; warnings are listed), the desktop entry, the file type
# and the manual pages, and the extracted programs sealing and opening a file.
#
#   scripts/check-deb.sh [BUILD_DIR]     (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

bash scripts/build-deb.sh "$build"
deb=$(ls "$build"/orv-lomre_*.deb)
[ -f "$deb" ] || fail "no package was built"
echo "check-deb: $deb"

# Contents: the three commands, the desktop files, the manual pages and the
# copyright file, and nothing outside /usr.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in \
  ./usr/bin/lomre ./usr/bin/lomre-gui ./usr/bin/lomre-set-password \
  ./usr/share/applications/no.orv.Lomre.desktop \
  ./usr/share/mime/packages/no.orv.Lomre.xml \
  ./usr/share/icons/hicolor/scalable/apps/no.orv.Lomre.svg \
  ./usr/share/man/man1/lomre.1.gz ./usr/share/man/man1/lomre-gui.1.gz \
  ./usr/share/man/man1/lomre-set-password.1.gz \
  ./usr/share/doc/orv-lomre/copyright ./usr/share/doc/orv-lomre/changelog.gz \
  ./usr/share/doc/orv-lomre/security.md ./usr/share/doc/orv-lomre/README.Debian; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -vE '^\./(usr/.*)?$' <<<"$contents"; then
  fail "the package puts files outside /usr"
fi

# Control fields: name, version, architecture, and the libraries that
# dpkg-shlibdeps found.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orv-lomre ] || fail "Package is $(field Package)"
[ "$(field Version)" = 1.0.0 ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
for library in libc6 libssl3 zlib1g libqt6widgets6 libstdc++6 openssl adduser; do
  tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$library" ||
    fail "Depends lacks $library: $depends"
done

# Maintainer scripts: the group for the system's password check is made,
# and a purge removes that file.
control=$(mktemp -d)
dpkg-deb -e "$deb" "$control"
grep -q 'addgroup --system --quiet orv-lomre' "$control/postinst" || fail "postinst makes no group"
grep -q 'rm -f /etc/xdg/orv-lomre/lomre-gui.ini' "$control/postrm" || fail "postrm purges nothing"
sh -n "$control/postinst" && sh -n "$control/postrm" || fail "a maintainer script does not parse"
rm -rf -- "$control"

# Lintian: errors fail the check; what it still warns about is shown.
# Exit status 1 means it found errors, which the report shows; 2 means it
# could not run at all.
status=0
report=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null) || status=$?
[ $status -le 1 ] || fail "lintian could not check the package (status $status)"
if [ -n "$report" ]; then
  echo "$report"
fi
if grep -q '^E:' <<<"$report"; then
  fail "lintian reports errors"
fi

root=$(mktemp -d)
trap 'rm -rf -- "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# Desktop entry, file type (a glob, and no magic: the container has none)
# and manual pages.
desktop-file-validate "$root/usr/share/applications/no.orv.Lomre.desktop" ||
  fail "the desktop entry does not validate"
mime="$root/usr/share/mime/packages/no.orv.Lomre.xml"
xmllint --noout "$mime" || fail "the file type is not well-formed XML"
grep -q '<glob pattern="\*\.orvlomre"/>' "$mime" || fail "the file type has no glob"
if grep -q '<magic' "$mime"; then fail "the file type has magic"; fi
warnings=$(XDG_DATA_DIRS="$root/usr/share" update-mime-database "$root/usr/share/mime" 2>&1)
[ -z "$warnings" ] || fail "update-mime-database: $warnings"
grep -qxF 'application/x-orvlomre:*.orvlomre' <(cut -d: -f2- "$root/usr/share/mime/globs2") ||
  fail "the file type database lacks the glob"
bash scripts/check-man.sh "$root"/usr/share/man/man1/*.1.gz || fail "a manual page has warnings"

# The extracted programs work: the password check is installed into a
# portable settings file, and a file is sealed and opened with the password
# kept off the command line.
work="$root/work"
mkdir -p "$work/out"
printf 'innhold\n' >"$work/note.txt"
printf 'Pass\303\270rd\n' | "$root/usr/bin/lomre-set-password" --file "$work/lomre-gui.ini" 2>/dev/null
grep -qxF 'hash=' <(sed 's/=.*/=/' "$work/lomre-gui.ini") || fail "lomre-set-password wrote no hash"
printf 'Pass\303\270rd\n' >"$work/password"
"$root/usr/bin/lomre" -encrypt -password_from="file:$work/password" \
  -files="$work/note.txt" -to_file="$work/note.orvlomre" || fail "sealing failed"
LOMRE_PASSWORD=$(printf 'Pass\303\270rd') "$root/usr/bin/lomre" -decrypt \
  -password_from=env:LOMRE_PASSWORD -file="$work/note.orvlomre" -to_folder="$work/out" ||
  fail "opening failed"
cmp "$work/note.txt" "$work/out/note.txt" || fail "the opened file differs"
echo "check-deb: package checked"
