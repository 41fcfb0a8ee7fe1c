#!/usr/bin/env bash
# Builds the static 64-bit Windows libraries Tarvok links (libzip, libdeflate, libsodium,
# OpenSSL's libcrypto, zxcvbn, GoogleTest) from Debian's own source packages, into a prefix cached
# outside the clone. A library is built again only when its stamp is missing or names another
# Debian version than the one the Linux build uses; zlib comes ready-made from
# libz-mingw-w64-dev. Nothing is fetched except through `apt-get source`. zxcvbn (the password
# strength meter) is optional: its own source package first, else the Haskell binding's, which
# carries the library's C sources and word lists; where the mirror holds neither, the Windows
# build goes without the meter and says so. Then it has
# scripts/build-windows-qt.sh build Qt for the window into the same cache, likewise only when
# missing.
#
#   TARVOK_WINDEPS  the prefix (default ~/.cache/tarvok/mingw-deps); `.complete` appears in it
#                   once every library is there.
#   TARVOK_JOBS     parallel compile jobs (default 2).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${TARVOK_WINDEPS:-$HOME/.cache/tarvok/mingw-deps}
jobs=${TARVOK_JOBS:-2}
triplet=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.toolchain.cmake
work=$prefix.work
complete_stamp=$prefix/.complete

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

log() { echo "build-windows-deps: $*" >&2; }

# The Debian version of a source package, read from the native -dev package built from it so
# that both platforms compile the same release.
debian_version() { dpkg-query -W -f='${source:Version}' "$1"; }

stamp_of() { echo "$prefix/.stamp-$1"; }

# True when the library's stamp names the wanted version and its archive is still there.
is_current() {
  local name=$1 version=$2 archive=$3
  [ -f "$(stamp_of "$name")" ] && [ "$(head -n 1 "$(stamp_of "$name")")" = "$version" ] &&
    [ -f "$prefix/lib/$archive" ]
}

# The stamp: the version wanted, then the source it was built from (which can be newer).
mark_built() { printf '%s\nbuilt from %s\n' "$2" "$3" >"$(stamp_of "$1")"; }

has_deb_src() {
  grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources
}

# Adds source entries beside the binary ones, for the same mirrors and suites.
ensure_deb_src() {
  if ! has_deb_src; then
    log "adding deb-src entries"
    local src
    for src in /etc/apt/sources.list.d/*.sources; do
      [ -f "$src" ] || continue
      sed -e 's/^Types: deb$/Types: deb-src/' "$src" |
        $SUDO tee "/etc/apt/sources.list.d/$(basename "$src" .sources)-src.sources" >/dev/null
    done
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
      sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list |
        $SUDO tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    fi
  fi
  if ! apt-cache showsrc libzip 2>/dev/null | grep -q '^Package:'; then
    $SUDO apt-get update -qq
  fi
}

# Versions of a source package the archive offers, newest first.
offered_versions() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n -e 's/^Version: //p' |
    sort -r -V -u
}

# Unpacks the Debian source of a package (Debian's patches applied) into $work/<name> and
# prints the unpacked folder. The version the Linux build uses comes first; when a mirror no
# longer holds it (a security update superseded it), the newest one it does hold.
fetch_source() {
  local package=$1 version=$2 dir=$work/$1 candidate
  for candidate in "$version" $(offered_versions "$package"); do
    rm -rf "$dir" && mkdir -p "$dir"
    if (cd "$dir" && apt-get source -qq --only-source "$package=$candidate" >/dev/null 2>&1); then
      log "unpacked $package $candidate"
      echo "$package $candidate" >"$dir.fetched"
      find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
      return 0
    fi
  done
  log "no source of $package could be fetched"
  return 1
}

# fetch_source for the first of "a|b|..." the mirror holds.
fetch_first_source() {
  local candidates package
  IFS='|' read -r -a candidates <<<"$1"
  for package in "${candidates[@]}"; do
    fetch_source "$package" "$2" && return 0
  done
  return 1
}

# Static archives only: whatever a library needs privately is what its users must link.
fold_private_into_public() {
  local pc=$1
  awk '
    /^Libs.private:/ { libs_private = substr($0, 15); next }
    /^Requires.private:/ { requires_private = substr($0, 19); next }
    { lines[++n] = $0 }
    END {
      for (i = 1; i <= n; i++) {
        line = lines[i]
        if (line ~ /^Libs:/) line = line " " libs_private
        if (line ~ /^Requires:/) { line = line " " requires_private; requires_done = 1 }
        print line
      }
      if (!requires_done && requires_private != "") print "Requires: " requires_private
    }' "$pc" >"$pc.tmp" && mv "$pc.tmp" "$pc"
}

build_openssl() {
  local src=$1 options=(no-shared no-module no-legacy no-dso no-engine no-tests)
  # Newer releases can also leave out the documentation and the command-line programs.
  local optional
  for optional in docs apps; do
    sed -n '/^my @disablables = (/,/^ *);/p' "$src/Configure" | grep -q "\"$optional\"" &&
      options+=("no-$optional")
  done
  (
    cd "$src"
    ./Configure mingw64 "${options[@]}" --prefix="$prefix" --libdir=lib \
      --cross-compile-prefix="$triplet-"
    make -j"$jobs" build_generated
    make -j"$jobs" libcrypto.a libcrypto.pc
    mkdir -p "$prefix/include/openssl" "$prefix/lib/pkgconfig"
    cp include/openssl/*.h "$prefix/include/openssl/"
    cp libcrypto.a "$prefix/lib/"
    sed -e "s|^prefix=.*|prefix=$prefix|" libcrypto.pc >"$prefix/lib/pkgconfig/libcrypto.pc"
  )
  fold_private_into_public "$prefix/lib/pkgconfig/libcrypto.pc"
}

build_libsodium() {
  local src=$1
  (
    cd "$src"
    # Debian's source carries no generated configure script (autogen.sh would also download).
    [ -x configure ] || autoreconf -fi
    # Without stack-protector code: it would need MinGW's libssp in every program's link.
    ./configure --host="$triplet" --prefix="$prefix" --disable-shared --enable-static \
      --disable-ssp --disable-dependency-tracking CC="$triplet-gcc-posix"
    make -j"$jobs"
    make install
  )
  fold_private_into_public "$prefix/lib/pkgconfig/libsodium.pc"
}

build_libdeflate() {
  local src=$1 version=$2
  (
    cd "$src"
    # Its Makefile names the static library libdeflatestatic.lib for MinGW targets.
    make -j"$jobs" CC="$triplet-gcc-posix" AR="$triplet-ar" libdeflatestatic.lib
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    cp libdeflate.h "$prefix/include/"
    cp libdeflatestatic.lib "$prefix/lib/libdeflate.a"
  )
  cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: ${version%%-*}
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
EOF
}

build_libzip() {
  local src=$1 pc=$prefix/lib/pkgconfig/libzip.pc
  cmake -S "$src" -B "$work/libzip-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTARVOK_WINDEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF \
    -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  cmake --build "$work/libzip-build" -j "$jobs"
  cmake --install "$work/libzip-build"
  # Its zipconf.h already defines ZIP_STATIC for a static build.
  fold_private_into_public "$pc"
}

build_zxcvbn() {
  local src=$1
  (
    cd "$src"
    # The dictionary is a generated C source: its generator runs on this machine, through the
    # package's own makefile, and the library is cross-compiled with the dictionary built in.
    make dict-src.h
    # Older releases include Visual Studio's precompiled header on Windows: an empty one stands in.
    [ -f stdafx.h ] || : >stdafx.h
    "$triplet-gcc-posix" -O2 -I. -c -o zxcvbn-windows.o zxcvbn.c
    rm -f libzxcvbn-windows.a
    "$triplet-ar" rcs libzxcvbn-windows.a zxcvbn-windows.o
    mkdir -p "$prefix/include" "$prefix/lib"
    cp zxcvbn.h "$prefix/include/"
    cp libzxcvbn-windows.a "$prefix/lib/libzxcvbn.a"
  )
}

build_googletest() {
  cmake -S "$1" -B "$work/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARVOK_WINDEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_GMOCK=ON
  cmake --build "$work/googletest-build" -j "$jobs"
  cmake --install "$work/googletest-build"
}

# name, Debian source packages (the first the mirror holds is used), native package whose version
# is wanted, archive in lib/, and "optional" for a library the build can do without.
libraries=(
  "openssl openssl libssl-dev libcrypto.a"
  "libsodium libsodium libsodium-dev libsodium.a"
  "libdeflate libdeflate libdeflate-dev libdeflate.a"
  "libzip libzip libzip-dev libzip.a"
  "zxcvbn zxcvbn-c|haskell-zxcvbn-c libzxcvbn-dev libzxcvbn.a optional"
  "googletest - googletest libgtest.a"
)

main() {
  mkdir -p "$prefix" "$work"
  exec 9>"$prefix.lock"
  flock 9

  local entry name packages package native archive optional version src built_any=0
  for entry in "${libraries[@]}"; do
    read -r name packages native archive optional <<<"$entry"
    version=$(debian_version "$native")
    is_current "$name" "$version" "$archive" && continue
    if [ "$packages" = - ]; then
      package=-
      src=/usr/src/googletest
    else
      ensure_deb_src
      if ! src=$(fetch_first_source "$packages" "$version"); then
        if [ "$optional" = optional ]; then
          log "left out $name, whose source the mirror does not hold: the Windows build goes without it"
          continue
        fi
        exit 1
      fi
      # The unpacked folder sits in $work/<source package>/.
      package=$(basename "$(dirname "$src")")
    fi
    if [ "$built_any" -eq 0 ]; then
      rm -f "$complete_stamp"
      built_any=1
    fi
    log "building $name for $version from $(cat "$work/$package.fetched" 2>/dev/null || echo "$src")"
    # Compiler chatter goes to a log that is shown only when the build fails.
    if ! "build_$name" "$src" "$version" >"$work/$name.log" 2>&1; then
      tail -n 40 "$work/$name.log" >&2
      log "$name failed; full log in $work/$name.log"
      exit 1
    fi
    if [ "$package" = - ]; then
      mark_built "$name" "$version" "$src"
    else
      mark_built "$name" "$version" "$(cat "$work/$package.fetched")"
    fi
  done
  rm -rf "$work"
  touch "$complete_stamp"
  log "ready in $prefix"
}

# scripts/build-windows-qt.sh sources this file for its helpers.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
  # Then Qt for the window, into the same cache (a fraction of a second when it is there).
  bash "$root/scripts/build-windows-qt.sh"
fi
