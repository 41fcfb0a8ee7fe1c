#!/usr/bin/env bash
# Builds Tarvok and starts its window; any arguments are handed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what the two programs need: the tests and their tools come with scripts/test.sh.
bash scripts/install-deps.sh --run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOK_TESTS=OFF
cmake --build build -j "$(nproc)" --target tarvok tarvok-cli
if [ -x build/bin/tarvok ]; then
  exec build/bin/tarvok "$@"
fi
exec build/bin/tarvok-cli --help
