#!/usr/bin/env bash
# Checks the Debian package made by scripts/package.sh: lintian reports no error, the desktop
# entry and the AppStream metadata validate, the package holds every file it should, and the
# programs unpacked from it into a throwaway folder run on the system's libraries: tarvok-cli
# --version and an encrypt/decrypt round trip in both formats. Needs no root privileges.
#   scripts/check-package.sh [PACKAGE.deb]   (default: the one in build-package/)
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "${1:-$(ls build-package/tarvok_*_amd64.deb)}")
version=$(dpkg-deb -f "$deb" Version)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "== lintian (overrides and their reasons: packaging/lintian-overrides)"
lintian --fail-on error --tag-display-limit 0 "$deb"

dpkg-deb -x "$deb" "$root"
share=$root/usr/share
echo "== desktop entry, AppStream metadata"
desktop-file-validate "$share/applications/tarvok.desktop"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml
# Also against the rest of the package: the launchable desktop entry, the icon.
appstreamcli validate-tree --no-net "$root"
grep -q "<release version=\"$version\"" "$share"/metainfo/*.metainfo.xml ||
  fail "the metadata has no release $version"
zcat "$share/doc/tarvok/changelog.gz" >"$root/changelog"
[ "$(dpkg-parsechangelog -l "$root/changelog" -S Version)" = "$version" ] ||
  fail "packaging/changelog has no entry for $version"

echo "== contents"
expected=(
  usr/bin/tarvok usr/bin/tarvok-cli
  usr/share/man/man1/tarvok.1.gz usr/share/man/man1/tarvok-cli.1.gz
  usr/share/bash-completion/completions/tarvok-cli usr/share/zsh/vendor-completions/_tarvok-cli
  usr/share/fish/vendor_completions.d/tarvok-cli.fish
  usr/share/mime/packages/tarvok.xml usr/share/icons/hicolor/scalable/apps/tarvok.svg
  usr/share/doc/tarvok/README.md usr/share/doc/tarvok/copyright
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tarvok.png")
done
for f in "${expected[@]}"; do
  [ -s "$root/$f" ] || fail "$f is missing"
done
# The README a user finds here is the user's one: installing and using, not building.
readme=$share/doc/tarvok/README.md
sed -n '/^## /{p;q}' "$readme" | grep -qx '## Installing' || fail "the installed README does not open with installing"
! grep -qE '^## (Building|Layout|The Debian package)' "$readme" || fail "the installed README holds the building part"
for menu in "$share"/kio/servicemenus/tarvok-{encrypt,decrypt}.desktop; do
  [ -x "$menu" ] || fail "$menu is missing or not executable"
done
# The file type names Tarvok's icon, as the desktops read it once the type is registered.
mkdir "$root/mime"
cp -r "$share/mime/packages" "$root/mime/"
XDG_DATA_DIRS=$root update-mime-database "$root/mime"
grep -qx 'application/x-tarvok:tarvok' "$root/mime/icons" || fail ".tvk files get no icon"
# Renamed files are still known by their first bytes, in both formats.
bash tests/MimeMagicTest.sh "$share/mime/packages/tarvok.xml" || [ "$?" = 77 ] ||
  fail "renamed Tarvok files are not recognised"

echo "== the programs, on the system's libraries"
if ldd "$root/usr/bin/tarvok" "$root/usr/bin/tarvok-cli" | grep 'not found'; then
  fail "a library the programs need is missing"
fi
cli=$root/usr/bin/tarvok-cli
"$cli" --version
cd "$root"
head -c 300000 /dev/urandom >original.bin
echo "package check" >password
for format in 1 2; do
  cp original.bin sample.bin
  "$cli" encrypt -q --format "$format" --password-file password --delete-source sample.bin
  # The 1.0 format names the archive after the name less its last four characters.
  archive=$([ "$format" = 1 ] && echo sample.tvk || echo sample.bin.tvk)
  "$cli" decrypt -q --password-file password "$archive"
  cmp original.bin "[Decrypted]sample.bin"
  rm "$archive" "[Decrypted]sample.bin"
  echo "round trip in format $format: ok"
done
echo "check-package: $(basename "$deb") passed"
