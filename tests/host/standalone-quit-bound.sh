#!/usr/bin/env bash
# A quit asked for while the app is stuck (run it under a display): its
# rejoin of a JACK server that started and froze at once (SIGSTOP) waits
# inside libjack on the message thread, and a single SIGTERM must still end
# the app within 10 s.
# usage: standalone-quit-bound.sh STANDALONE
set -uo pipefail
app=$1
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="hearthvane-bound-$$" JACK_NO_AUDIO_RESERVATION=1 HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
server= pid=
cleanup() {
  [ -n "$server" ] && kill -CONT "$server" 2>/dev/null && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$app" > "$work/app.log" 2>&1 &
pid=$!
sleep 2
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > /dev/null 2>&1 &
server=$!
sleep 0.3
kill -STOP "$server"
# The app looks for a server every second or so: by now it waits on this one.
sleep 3
start=$(date +%s.%N)
kill -TERM "$pid"
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
took=$(python3 -c "import time; print('%.1f' % (time.time() - $start))")
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: a single SIGTERM while the app waits on a frozen server: still running after $took s"
  exit 1
fi
pid=
echo "ok: a single SIGTERM while the app waits on a frozen server: ended in $took s"
