#!/usr/bin/env bash
# Builds everything (scripts/build-programs.sh), starts the bootloader
# emulator on a pseudo-terminal mapped to COM1 and launches Pintra against
# it with a sample HEX file. The emulator prints every line exchanged in this
# terminal (of the wake-up polls a sleeping target lets pass, one line when
# their wait begins) and reads it: with --wake manual, type "reset" and Enter
# here when Pintra asks you to press reset on the target. Ends the emulator
# when Pintra ends.
#
# Arguments go to the emulator (default device PIC18F452); HEX_FILE names
# another file (default tests/loader/fixtures/pic18f452.hex).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
hex="${HEX_FILE:-$here/tests/loader/fixtures/pic18f452.hex}"
bash "$here/scripts/build-programs.sh"
build="${BUILD_DIR:-$here/build}"
link="$build/PIC"
source "$here/scripts/start-emulator.sh"
# The emulator reads this terminal: "reset" typed here presses its button.
start_emulator "$link" "$build/bin/bootloader-emulator" --device PIC18F452 --link "$link" "$@"
# /C0 chooses COM1 whatever port pintra.ini holds.
COM1="$link" "$build/bin/pintra" /C0 "$hex"
