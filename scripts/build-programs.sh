#!/usr/bin/env bash
# Installs what is missing and builds the three programs (talvane, talvorn,
# pintra) and both emulators (kestrava-emulator, bootloader-emulator) into
# build/bin, or $BUILD_DIR/bin; JOBS=n builds n files at a time (default: one
# per core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKS_TESTS=OFF -DKS_BENCH=OFF
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target talvane talvorn pintra kestrava-emulator bootloader-emulator
