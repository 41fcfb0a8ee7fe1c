#!/usr/bin/env bash
# Installs the Debian packages Tarvok needs. Safe to run again: packages already present are
# skipped, and nothing is fetched from outside Debian.
#
#   install-deps.sh          everything to build, test and package (scripts/test.sh)
#   install-deps.sh --run    only what building and running the window and the CLI need
#                            (scripts/run.sh)
set -euo pipefail

# The window and tarvok-cli: compilers, their libraries, Qt (Qt's CMake files want OpenGL's
# headers), rsvg-convert for the window's pictures, the style that fits GNOME's look, and
# diceware for the EFF word list that passphrases are drawn from (compiled in, for the Windows
# build too).
run_packages=(
  build-essential cmake ninja-build pkg-config
  libzip-dev zlib1g-dev libdeflate-dev libsodium-dev libssl-dev libzxcvbn-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev librsvg2-bin adwaita-qt6 diceware
)
# The tests, the checks, the packages and the Windows build.
test_packages=(
  zip unzip googletest libgtest-dev libgmock-dev libbenchmark-dev unicode-data
  qt6-base-private-dev qt6-image-formats-plugins
  xvfb xauth imagemagick desktop-file-utils shared-mime-info libglib2.0-bin
  clang clang-format clang-tidy libclang-rt-14-dev strace util-linux
  dpkg-dev lintian appstream bash-completion zsh fish
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 fonts-wine autoconf automake libtool nsis
)

packages=("${run_packages[@]}")
case "${1:-}" in
  --run) ;;
  "") packages+=("${test_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [--run]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
