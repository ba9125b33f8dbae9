#!/usr/bin/env bash
# The standalone joining a JACK server that starts after it (run it under a
# display; it starts its own server): a first session on no device saves the
# input's safety mute, as a built-in card's session does; the next session
# joins the late server and a metronome patched in after the join must come
# out at its level, whatever the saved mute said. The mute for cards is kept.
# usage: standalone-jack-late.sh STANDALONE
set -uo pipefail
. "$(dirname "$0")/jack-app.sh"
app=$1
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="hearthvane-late-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
failures=0 passed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }
cleanup() {
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "${server:-}" ] && kill -TERM "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
settings="$work/home/.config/Hearthvane.settings"
quit() {
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
}

# A session with no server at all: the mute for cards is saved, on.
"$app" > "$work/first.log" 2>&1 &
pid=$!
sleep 3
quit
grep -q 'name="shouldMuteInput" val="1"' "$settings" 2>/dev/null && ok "a session on no device saves the mute for cards" \
  || bad "the mute was not saved: $(head -c 400 "$settings" 2>&1)"

# The next session; the server starts once the app is up.
"$app" > "$work/app.log" 2>&1 &
pid=$!
sleep 2
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > /dev/null 2>&1 &
server=$!
connected() { timeout 10 jack_lsp -c 2>/dev/null | sed -n '/^Hearthvane:out_1$/,/^[^ ]/p' | grep -q '^ *system:playback_1$'; }
for _ in $(seq 200); do connected && break; sleep 0.1; done
connected && ok "joins the late server" || { bad "never joined: $(timeout 10 jack_lsp -c 2>&1)"; cat "$work/app.log"; exit 1; }

level=$(metronome_peak "$work")
python3 -c "import sys; sys.exit(0 if float('${level:-0}') > 0.01 else 1)" \
  && ok "a metronome patched in after the join comes out (peak $level)" || bad "silent output after the join (peak ${level:-none})"

quit
grep -q 'name="shouldMuteInput" val="1"' "$settings" 2>/dev/null && grep -q 'deviceType="JACK"' "$settings" 2>/dev/null \
  && ok "JACK is saved, and the mute for cards kept" || bad "settings: $(head -c 600 "$settings" 2>&1)"

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
