# Sourced by the demo scripts. start_emulator LINK COMMAND...: runs the
# emulator COMMAND in the background, with this terminal as its input (without
# job control a background command would read nothing), ends it when the
# script ends, and returns once it has made its link LINK. An emulator that
# ends before that ends the script with its status.
start_emulator() {
  local link=$1
  shift
  [ -L "$link" ] && rm -f "$link" # left by a run that was killed
  "$@" <&0 &
  emu=$!
  trap 'kill $emu 2>/dev/null && wait $emu 2>/dev/null; true' EXIT
  for _ in $(seq 50); do
    [ -e "$link" ] && return 0
    if ! kill -0 "$emu" 2>/dev/null; then
      local status=0
      wait "$emu" || status=$?
      exit "$status"
    fi
    sleep 0.1
  done
}
