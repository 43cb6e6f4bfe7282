#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
build="${BUILD_DIR:-$here/build-test}"
# JOBS=n builds and runs n at a time (default: one per core).
jobs="${JOBS:-$(nproc)}"
# Line tables are enough for the sanitizers' reports and compile much faster.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKS_SANITIZE=ON -DKS_BENCH=OFF
cmake --build "$build" -j"$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# Real-time tests may be starved on a busy machine: a case that fails is run
# again (up to three runs) before it counts as failed. A case that passed only
# on a rerun is named at the end all the same, so that a flaky case shows.
status=0
ctest --output-on-failure -j"$jobs" --timeout 600 --repeat until-pass:3 || status=$?
# ctest's log holds every run of every case: "i/n Test: <name>", its output,
# later "Test Passed." or "Test Failed.", or for a skipped case a line that
# says the skip expression was found.
log=Testing/Temporary/LastTest.log
# A skipped case's output holds GoogleTest's "<file>:<line>: Skipped", then
# the reason given, up to its "[  SKIPPED ]" line.
skipped=""
[ -f "$log" ] && skipped=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); inskip = 0; next }
  /^\[  SKIPPED \] / || /^<end of output>$/ { inskip = 0; next }
  inskip { if ($0 != "") reason[name] = reason[name] (reason[name] == "" ? "" : " ") $0; next }
  /:[0-9]+: Skipped$/ { inskip = 1; reason[name] = ""; next }
  /^Skip regular expression found/ { skip[name] = 1; next }
  END { for (n in skip) print n ": " (reason[n] == "" ? "(no reason given)" : reason[n]) }
' "$log" | sort)
rerun=""
[ -f "$log" ] && rerun=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  /^Test Passed\./ { passed[name] = 1; next }
  /^Test Failed/ { failed[name] = 1; next }
  END { for (n in failed) if (n in passed) print n }
' "$log" | sort)
echo
if [ -n "$skipped" ]; then
  echo "Skipped: $(wc -l <<<"$skipped") case(s), each with its reason:"
  sed 's/^/  /' <<<"$skipped"
else
  echo "No case was skipped."
fi
if [ -n "$rerun" ]; then
  echo "Passed only on a rerun: $(wc -l <<<"$rerun") case(s), each failed a run first (a starved machine, or a flaky case):"
  sed 's/^/  /' <<<"$rerun"
else
  echo "No case needed a rerun."
fi
exit "$status"
