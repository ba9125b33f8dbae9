# Sourced by the JACK tests.

# Waits up to TENTHS tenths of a second (default 300) for a port whose name
# matches PATTERN (a grep pattern) to be on the server.
# usage: wait_for_port PATTERN [TENTHS]
wait_for_port() {
  for _ in $(seq "${2:-300}"); do
    jack_lsp 2>/dev/null | grep -q "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The peak at the app's outputs of a metronome patched into both its inputs,
# recorded for 2 s. Prints the peak (0 to 1); an empty result is a patch that
# failed.
# usage: metronome_peak WORK_DIR
metronome_peak() {
  local work=$1 metro click level
  jack_metro -n metro -b 600 -f 660 -D 40 > /dev/null 2>&1 &
  metro=$!
  wait_for_port '^metro:' 50
  click=$(jack_lsp 2>/dev/null | grep '^metro:' | head -1)
  if jack_connect "$click" Hearthvane:in_1 && jack_connect "$click" Hearthvane:in_2; then
    jack_rec -f "$work/out.wav" -d 2 Hearthvane:out_1 Hearthvane:out_2 > /dev/null 2>&1
    level=$(python3 "$(dirname "${BASH_SOURCE[0]}")/wav-peak.py" "$work/out.wav")
  fi
  kill "$metro" 2>/dev/null; wait "$metro" 2>/dev/null
  echo "${level:-}"
}
