#!/usr/bin/env bash
# Installs what is missing, builds, starts the Kestrava emulator on a
# pseudo-terminal mapped to COM1 and launches Talvane against it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKS_TESTS=OFF -DKS_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target talvane kestrava-emulator
link="$build/COM1"
"$build/bin/kestrava-emulator" --link "$link" &
emu=$!
trap 'kill $emu 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
COM1="$link" "$build/bin/talvane" "$@"
