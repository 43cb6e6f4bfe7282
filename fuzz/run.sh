#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them:
#   fuzz/run.sh <target> [runs]      e.g. fuzz/run.sh fuzz_hex_reader 10000000
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=$1; runs=${2:-1000000}
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DKS_FUZZ=ON -DKS_TESTS=OFF -DKS_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target "$target" >/dev/null
work="$here/fuzz/out/$target"; mkdir -p "$work"
cp -rn "$here/fuzz/corpus/$target/." "$work/" 2>/dev/null || true
"$build/bin/$target" -runs="$runs" -print_final_stats=1 "$work"
