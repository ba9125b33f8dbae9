#!/usr/bin/env bash
# The standalone's first launch with a JACK server running (run it under
# with-jack.sh and a display): it opens on JACK, connects to the system ports
# and passes sound with nothing clicked. A metronome patched into its inputs
# must come out of its outputs.
# usage: standalone-jack.sh STANDALONE
set -uo pipefail
. "$(dirname "$0")/jack-app.sh"
app=$1
work=$(mktemp -d)
failures=0 passed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A first launch: a home of its own, with nothing saved.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$app" > "$work/app.log" 2>&1 &
pid=$!
wait_for_port '^Hearthvane:out_2$'
ports=$(jack_lsp -c 2>/dev/null)
printf '%s\n' "$ports" | grep -q '^Hearthvane:out_1$' && ok "opens on JACK" || { bad "no Hearthvane ports: $ports"; cat "$work/app.log"; }
printf '%s\n' "$ports" | sed -n '/^Hearthvane:out_1$/,/^[^ ]/p' | grep -q '^ *system:playback_1$' \
  && printf '%s\n' "$ports" | sed -n '/^Hearthvane:out_2$/,/^[^ ]/p' | grep -q '^ *system:playback_2$' \
  && ok "outputs connected to the system's playback ports" || bad "outputs not connected: $ports"
printf '%s\n' "$ports" | sed -n '/^Hearthvane:in_1$/,/^[^ ]/p' | grep -q '^ *system:capture_1$' \
  && ok "inputs connected to the system's capture ports" || bad "inputs not connected: $ports"

# Sound in: a metronome's clicks into both inputs; sound out, recorded.
level=$(metronome_peak "$work")
python3 -c "import sys; sys.exit(0 if float('${level:-0}') > 0.01 else 1)" \
  && ok "sound in gives sound out (peak $level)" || bad "silent output (peak ${level:-none})"

# The choice is kept: the settings name JACK once the app has quit.
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
grep -q 'deviceType="JACK"' "$work/home/.config/Hearthvane.settings" 2>/dev/null \
  && ok "the choice is saved" || bad "settings: $(head -c 600 "$work/home/.config/Hearthvane.settings" 2>&1)"

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
