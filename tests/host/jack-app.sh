# Sourced by the JACK tests: the peak at the app's outputs of a metronome
# patched into both its inputs, recorded for 2 s. Prints the peak (0 to 1);
# an empty result is a patch that failed.
# usage: metronome_peak WORK_DIR
metronome_peak() {
  local work=$1 metro click level
  jack_metro -n metro -b 600 -f 660 -D 40 > /dev/null 2>&1 &
  metro=$!
  for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -q '^metro:' && break; sleep 0.1; done
  click=$(jack_lsp 2>/dev/null | grep '^metro:' | head -1)
  if jack_connect "$click" Hearthvane:in_1 && jack_connect "$click" Hearthvane:in_2; then
    jack_rec -f "$work/out.wav" -d 2 Hearthvane:out_1 Hearthvane:out_2 > /dev/null 2>&1
    level=$(python3 "$(dirname "${BASH_SOURCE[0]}")/wav-peak.py" "$work/out.wav")
  fi
  kill "$metro" 2>/dev/null; wait "$metro" 2>/dev/null
  echo "${level:-}"
}
