#!/usr/bin/env bash
# Builds everything (scripts/build-programs.sh), starts the Kestrava emulator
# on a pseudo-terminal mapped to the port Talvane has saved (COM1 on a fresh
# machine), holding a linear recording with button
# pushes and with angles and accelerations that move slowly (its --demo), and
# launches Talvane against it. Ends the emulator when Talvane ends.
#
# Arguments go to the emulator after --demo: another recording (--bin N,
# --linear N), --pace for the speed of the real 19200 baud line, --log for
# every byte on it. Arguments after "--" go to Talvane.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
emulator_args=(--demo)
while [ $# -gt 0 ] && [ "$1" != "--" ]; do emulator_args+=("$1"); shift; done
[ $# -gt 0 ] && shift
bash "$here/scripts/build-programs.sh"
build="${BUILD_DIR:-$here/build}"
link="$build/COM1"
source "$here/scripts/start-emulator.sh"
start_emulator "$link" "$build/bin/kestrava-emulator" --link "$link" "${emulator_args[@]}"
# Talvane opens the port it saved last; the emulator stands
# behind that port number, whichever it is.
conf="${XDG_CONFIG_HOME:-$HOME/.config}/Kestrava.conf"
port=$(sed -n 's/^CurrentCommPort=\([0-9][0-9]*\)$/\1/p' "$conf" 2>/dev/null | tail -n 1 || true)
[ -n "$port" ] && [ "$port" -ge 1 ] && [ "$port" -le 16 ] || port=1
env "COM$port=$link" "$build/bin/talvane" "$@"
