#!/usr/bin/env bash
# Builds everything (scripts/build-programs.sh), starts the bootloader
# emulator on a pseudo-terminal mapped to COM1 and launches Pintra against
# it with a sample HEX file. The emulator prints every line exchanged in this
# terminal and reads it: with --wake manual, type "reset" and Enter here
# when Pintra asks you to press reset on the target. Ends the emulator when
# Pintra ends.
#
# Arguments go to the emulator (default device PIC18F452); HEX_FILE names
# another file (default tests/loader/fixtures/pic18f452.hex).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
hex="${HEX_FILE:-$here/tests/loader/fixtures/pic18f452.hex}"
bash "$here/scripts/build-programs.sh"
build="${BUILD_DIR:-$here/build}"
link="$build/PIC"
[ -L "$link" ] && rm -f "$link" # left by a run that was killed
# Without job control a command put in the background reads nothing unless
# its input is given explicitly: the emulator keeps this terminal's.
"$build/bin/bootloader-emulator" --device PIC18F452 --link "$link" "$@" <&0 &
emu=$!
trap 'kill $emu 2>/dev/null && wait $emu 2>/dev/null; true' EXIT
for _ in $(seq 50); do
  [ -e "$link" ] && break
  if ! kill -0 "$emu" 2>/dev/null; then status=0; wait "$emu" || status=$?; exit "$status"; fi
  sleep 0.1
done
# /C0 chooses COM1 whatever port pintra.ini holds.
COM1="$link" "$build/bin/pintra" /C0 "$hex"
