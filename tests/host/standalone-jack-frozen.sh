#!/usr/bin/env bash
# The standalone quitting while its JACK server hangs (run it under
# with-jack.sh and a display): the server is frozen with SIGSTOP, as a server
# that stops answering, and a quit signal (or a logout's two) must still save
# the state and the settings and end the app within 10 s, leaving no
# temporary file behind.
# usage: standalone-jack-frozen.sh STANDALONE
set -uo pipefail
app=$1
work=$(mktemp -d)
. "$(dirname "$0")/jack-app.sh"
failures=0 passed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }
server=$(pgrep -f "jackd .*-n $JACK_DEFAULT_SERVER " | head -1)
cleanup() {
  [ -n "${server:-}" ] && kill -CONT "$server" 2>/dev/null
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "$server" ] || { echo "FAIL: no JACK server named $JACK_DEFAULT_SERVER"; exit 1; }

for signals in TERM TERM+HUP; do
  home="$work/home-$signals"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" > "$work/app.log" 2>&1 &
  pid=$!
  wait_for_port '^Hearthvane:out_2$' || { bad "$signals: the app never joined the server"; cat "$work/app.log"; continue; }
  sleep 1
  kill -STOP "$server"
  sleep 0.5
  start=$(date +%s.%N)
  for one in ${signals//+/ }; do kill "-$one" "$pid"; done
  for _ in $(seq 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  took=$(python3 -c "import time; print('%.1f' % (time.time() - $start))")
  if kill -0 "$pid" 2>/dev/null; then
    bad "SIG$signals with the server frozen: still running after $took s"
    kill -KILL "$pid"; wait "$pid" 2>/dev/null
  else
    wait "$pid"; status=$?
    [ "$status" -eq 0 ] && ok "SIG$signals with the server frozen: ended in $took s" || bad "SIG$signals: ended with status $status after $took s"
  fi
  pid=
  kill -CONT "$server"
  settings="$home/.config/Hearthvane.settings"
  grep -q 'name="filterState"' "$settings" 2>/dev/null && grep -q 'name="windowX"' "$settings" 2>/dev/null \
    && grep -q 'deviceType="JACK"' "$settings" 2>/dev/null \
    && ok "SIG$signals: the state, the window and the device are saved" || bad "SIG$signals: settings $(head -c 400 "$settings" 2>&1)"
  left=$(find "$home" -name '*_temp*' 2>/dev/null)
  [ -z "$left" ] && ok "SIG$signals: no temporary left" || bad "SIG$signals: left behind: $left"
  # The server answers again before the next round.
  for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
done

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
