#!/usr/bin/env bash
# Runs a command with a JACK server of its own (the dummy driver, no sound
# card needed), named for this run so that it never meets another server.
# usage: with-jack.sh COMMAND [ARGS...]
set -uo pipefail
export JACK_DEFAULT_SERVER="hearthvane-test-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > /dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null' EXIT
# A loaded machine (a sanitizer build running tests in parallel) may take
# seconds to start it; the command must not start before it answers.
for _ in $(seq 300); do
  jack_lsp > /dev/null 2>&1 && break
  sleep 0.1
done
jack_lsp > /dev/null 2>&1 || { echo "with-jack.sh: the JACK server $JACK_DEFAULT_SERVER did not start" >&2; exit 1; }
"$@"
