#!/usr/bin/env bash
# Builds Tarvok and starts its window; any arguments are handed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [ -x build/bin/tarvok ]; then
  exec build/bin/tarvok "$@"
fi
exec build/bin/tarvok-cli --help
