#!/usr/bin/env bash
# The standalone through a long session on JACK: its server stops and starts
# again many times, at varied moments, while sound runs. The app must live
# through every stop and be back on the server, its ports connected, after
# every start. (Start it under a display; it starts its own servers.)
# usage: standalone-jack-restarts.sh STANDALONE [STOPS]
set -uo pipefail
app=$1 stops=${2:-50}
work=$(mktemp -d)
# One name for every run: JACK's registry of servers holds only a few, and a
# killed server keeps its place there until a server of the same name starts.
export JACK_DEFAULT_SERVER="hearthvane-restarts" JACK_NO_AUDIO_RESERVATION=1
failures=0 passed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }
server=
# Each server comes with a metronome, patched into the app's inputs once
# its ports are there: sound runs, and connections change, up to every stop.
start_server() {
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > /dev/null 2>&1 &
  server=$!
  for _ in $(seq 300); do timeout 10 jack_lsp > /dev/null 2>&1 && break; sleep 0.05; done
  timeout 10 jack_lsp > /dev/null 2>&1 || return 1
  jack_metro -n metro -b 600 -f 660 -D 40 > /dev/null 2>&1 &
  metro=$!
  ( for _ in $(seq 100); do timeout 10 jack_lsp 2>/dev/null | grep -q '^Hearthvane:in_2$' && timeout 10 jack_lsp 2>/dev/null | grep -q '^metro:' && break; sleep 0.05; done
    click=$(timeout 10 jack_lsp 2>/dev/null | grep '^metro:' | head -1)
    timeout 10 jack_connect "$click" Hearthvane:in_1 2>/dev/null; timeout 10 jack_connect "$click" Hearthvane:in_2 2>/dev/null ) &
  patcher=$!
  return 0
}
stop_server() { # SIGNAL
  kill "-$1" "$server" 2>/dev/null
  # A server that does not go within 5 s is killed.
  for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  { kill -KILL "$server"; wait "$server"; } 2>/dev/null; server=
  kill -KILL "$metro" "$patcher" 2>/dev/null; wait "$metro" "$patcher" 2>/dev/null
}
cleanup() {
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$server" ] && kill -TERM "$server" 2>/dev/null && wait "$server" 2>/dev/null
  kill -KILL $metro $patcher 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
connected() { timeout 10 jack_lsp -c 2>/dev/null | sed -n '/^Hearthvane:out_1$/,/^[^ ]/p' | grep -q '^ *system:playback_1$'; }

start_server || { bad "no JACK server"; exit 1; }
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$app" > "$work/app.log" 2>&1 &
pid=$!
for _ in $(seq 300); do connected && break; sleep 0.1; done
connected && ok "opens on JACK" || { bad "never on JACK"; cat "$work/app.log"; exit 1; }

lived=0 back=0 slowest=0
for i in $(seq "$stops"); do
  # Stops at varied moments: soon after the app came back and the metronome
  # was patched in, or a while later; by a polite or a hard signal; the
  # server back at once, or after the app's next look at its device. (Not
  # while the app is still opening its client: libjack itself can deadlock
  # when its server is killed inside jack_client_open or jack_client_close.)
  after=(0.4 0.45 0.5 0.6 0.8 1.1) gap=(0 0.05 0.2 0.5 1.2 0.02 0.8)
  sleep "${after[$((i % 6))]}"
  signal=TERM; [ $((i % 3)) = 0 ] && signal=KILL
  stop_server "$signal"
  sleep "${gap[$((i % 7))]}"
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; status=$?
    bad "the app ended (status $status) after stop $i (SIG$signal)"; tail -5 "$work/app.log"; break
  fi
  lived=$((lived + 1))
  start_server || { bad "the server did not start again ($i)"; break; }
  t0=$(date +%s%N)
  # The app looks once a second; a loaded machine may take longer.
  for _ in $(seq 200); do connected && break; sleep 0.05; done
  if connected; then
    back=$((back + 1)); t=$(( ($(date +%s%N) - t0) / 1000000 )); [ "$t" -gt "$slowest" ] && slowest=$t
  else
    bad "not back on the server within 10 s after stop $i"
  fi
done
[ "$lived" = "$stops" ] && ok "lived through $stops server stops"
[ "$back" = "$stops" ] && ok "back on the server, connected, after every start (slowest ${slowest} ms)"
kill -0 "$pid" 2>/dev/null && kill -TERM "$pid" && wait "$pid"
echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
