#!/usr/bin/env bash
# The file type registered from the given shared-mime-info XML recognises Tarvok files by their
# first bytes alone, renamed without ".tvk": both the 1.0 ZIP form and the Tarvok 2 signature,
# while a plain ZIP archive stays a ZIP archive. Skipped (77) without update-mime-database and gio.
#   tests/MimeMagicTest.sh MIME.xml
set -euo pipefail
xml=$(realpath "$1")
for tool in update-mime-database gio; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
if command -v xmllint >/dev/null; then
  xmllint --noout "$xml"
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/mime/packages"
cp "$xml" "$root/mime/packages/tarvok.xml"
update-mime-database "$root/mime" 2>/dev/null
cd "$root"
printf '\211TVK\r\n\032\n\000\001 a Tarvok 2 body' >tarvok2.bin
{ printf 'PK\003\004'; head -c 26 /dev/zero; printf '##TMP#tvk#2004.tmp'; } >tarvok1.bin
{ printf 'PK\003\004'; head -c 26 /dev/zero; printf 'other.txt'; } >other.zip.bin

failed=0
expect() {
  local got
  got=$(XDG_DATA_HOME=$root XDG_DATA_DIRS=$root:/usr/share gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p')
  if [ "$got" != "$2" ]; then
    echo "$1: $got, expected $2" >&2
    failed=1
  fi
}
expect tarvok2.bin application/x-tarvok
expect tarvok1.bin application/x-tarvok
expect other.zip.bin application/zip
exit "$failed"
