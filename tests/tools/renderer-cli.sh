#!/usr/bin/env bash
# The offline renderer from the outside: good renders and every refusal.
# usage: renderer-cli.sh RENDERER EXAMPLE_WAV WORK_DIR
set -uo pipefail
render=$1 example=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
failures=0 passed=0

ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }

expect_refusal() { # name, pattern, args...
  local name=$1 pattern=$2; shift 2
  local err rc
  err=$("$render" "$@" 2>&1 >/dev/null); rc=$?
  if [ $rc -eq 0 ]; then bad "$name: exit 0"; return; fi
  if [ "$(printf '%s\n' "$err" | wc -l)" -ne 1 ]; then bad "$name: not one line: $err"; return; fi
  if ! printf '%s' "$err" | grep -q -- "$pattern"; then bad "$name: '$err' lacks '$pattern'"; return; fi
  ok "$name ($err)"
}

# A good render, and its summary.
out=$("$render" --set room=Basement --set decay=2.5 --set mix=40 "$example" "$work/basement.wav") \
  && [ -s "$work/basement.wav" ] && printf '%s' "$out" | grep -q 'tail' && ok "render: $(echo "$out" | tail -1)" \
  || bad "render failed: $out"

out=$("$render" --impulse --set room=Stairwell --float "$work/ir.wav") && [ -s "$work/ir.wav" ] \
  && ok "impulse: $(echo "$out" | tail -1)" || bad "impulse failed: $out"

# Rooms whose first sound arrives after a whole block still give their impulse response.
out=$("$render" --impulse --set room=Porch --set size=200 "$work/porch-ir.wav") \
  && printf '%s' "$out" | grep -q -v 'peak -inf' && printf '%s' "$out" | grep -q -v 'tail 0.00 s' \
  && ok "late-arriving impulse response: $(echo "$out" | tail -1)" || bad "porch impulse: $out"

out=$("$render" --tail 0.5 --set freeze=on --rate 44100 --block 333 "$example" "$work/short.flac") \
  && printf '%s' "$out" | grep -q 'tail 0.50 s' && ok "fixed tail, FLAC, resampled" || bad "fixed tail: $out"

out=$("$render" --preset "sunday afternoon" "$example" "$work/sunday.wav") && ok "factory preset render" || bad "preset render: $out"

info=$("$render" --info --preset "Sunday Afternoon" --set lockMix=on)
printf '%s\n' "$info" | grep -q 'Decay *2.15 s' && printf '%s\n' "$info" | grep -q 'Mix *32.0 %' \
  && printf '%s\n' "$info" | grep -q 'Room *Parlor' && ok "preset with Lock Mix keeps Mix" || bad "preset locks: $info"

# Parameters by id or display name, in any case; values in the forms people type.
info=$("$render" --info --set "High Pass=100" --set lowpass=9.5k --set "DECAY=250 ms" --set room=basement)
printf '%s\n' "$info" | grep -q 'High Pass *100 Hz' && printf '%s\n' "$info" | grep -q 'Low Pass *9500 Hz' \
  && printf '%s\n' "$info" | grep -q 'Decay *0.25 s' && printf '%s\n' "$info" | grep -q 'Room *Basement' \
  && ok "names and typed values" || bad "names and typed values: $info"

cat > "$work/mine.hearthvane" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<HearthvaneState><PARAM id="size" value="150"/><PARAM id="decay" value="nan"/><PARAM id="bypass" value="1"/><PARAM id="room" value="3"/></HearthvaneState>
XML
info=$("$render" --info --preset-file "$work/mine.hearthvane")
printf '%s\n' "$info" | grep -q 'Size *150.0 %' && printf '%s\n' "$info" | grep -q 'Decay *1.40 s' \
  && printf '%s\n' "$info" | grep -q 'Bypass *Off' && printf '%s\n' "$info" | grep -q 'Room *Basement' \
  && ok "preset file: values applied, NaN and Bypass ignored" || bad "preset file: $info"

cp "$example" "$work/input.wav"
before=$(md5sum < "$work/input.wav")
expect_refusal "missing input" "not found" "$work/nothing.wav" "$work/o.wav"
printf 'not audio' > "$work/text.wav"
expect_refusal "unreadable input" "cannot read" "$work/text.wav" "$work/o.wav"
expect_refusal "unknown parameter" "unknown parameter 'loudness'; choose one of room (Room), adjacent (Adjacent Room)" --set loudness=3 "$example" "$work/o.wav"
expect_refusal "unknown room" "Kitchen, Parlor, Stairwell, Basement, Attic, Porch" --set room=Garage "$example" "$work/o.wav"
expect_refusal "not a number" "decay needs a number" --set decay=long "$example" "$work/o.wav"
expect_refusal "out of range" "out of range" --set decay=9 "$example" "$work/o.wav"
expect_refusal "not a switch value" "use on or off" --set freeze=maybe "$example" "$work/o.wav"
expect_refusal "output is the input" "overwrite the input" "$work/input.wav" "$work/input.wav"
expect_refusal "a sweep without its time" "takes NAME=FROM:TO:SECONDS" --sweep listenerX=20:80 "$example" "$work/o.wav"
expect_refusal "a sweep out of range" "out of range" --sweep listenerX=20:180:4 "$example" "$work/o.wav"
expect_refusal "a change without a time" "--at needs a number" --at soon listenerX=20 "$example" "$work/o.wav"

# Automation moves the sound: a swept listener and a jump each render
# otherwise than the still room, and the same automation twice the same.
"$render" --tail 0.5 "$example" "$work/still.wav" > /dev/null 2>&1
"$render" --tail 0.5 --sweep listenerX=20:80:0.5 "$example" "$work/swept.wav" > /dev/null 2>&1
"$render" --tail 0.5 --sweep listenerX=20:80:0.5 "$example" "$work/swept2.wav" > /dev/null 2>&1
"$render" --tail 0.5 --at 0.3 listenerX=90 "$example" "$work/jumped.wav" > /dev/null 2>&1
! cmp -s "$work/still.wav" "$work/swept.wav" && ! cmp -s "$work/still.wav" "$work/jumped.wav" && cmp -s "$work/swept.wav" "$work/swept2.wav" \
  && ok "automation (--sweep, --at) moves the sound, the same way each time" || bad "automation did not change the render, or not alike twice"
ln -s "$work/input.wav" "$work/link.wav"
expect_refusal "output links to the input" "overwrite the input" "$work/input.wav" "$work/link.wav"
expect_refusal "unknown output type" ".wav or .flac" "$example" "$work/o.mp3"
expect_refusal "bad tail" "--tail" --tail soon "$example" "$work/o.wav"
expect_refusal "unknown preset" '"Kitchen at Night", "Empty House"' --preset Garage "$example" "$work/o.wav"
expect_refusal "missing preset file" "preset file not found" --preset-file "$work/none.hearthvane" "$example" "$work/o.wav"
printf '<OtherState/>' > "$work/foreign.hearthvane"
expect_refusal "foreign preset file" "not a Hearthvane preset" --preset-file "$work/foreign.hearthvane" "$example" "$work/o.wav"
python3 - "$work/quad.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(4); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(struct.pack("<4h", 1, 2, 3, 4) * 100)
PY
expect_refusal "four channels" "mono or stereo" "$work/quad.wav" "$work/o.wav"
# Headers that lie, and rates outside what the plug-in takes.
python3 - "$work" <<'PY'
import struct, sys, wave, os
work = sys.argv[1]
with wave.open(os.path.join(work, "short.wav"), "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(struct.pack("<2h", 100, -100) * 1000)
data = bytearray(open(os.path.join(work, "short.wav"), "rb").read())
data[40:44] = struct.pack("<I", 0x7ffffff0)          # the data chunk claims 2 GB
open(os.path.join(work, "liar.wav"), "wb").write(data)
for name, rate in (("slow.wav", 4000), ("fast.wav", 768000)):
    with wave.open(os.path.join(work, name), "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
        w.writeframes(b"\0\0" * 100)
PY
expect_refusal "header claims more than the file" "more than the file holds" "$work/liar.wav" "$work/o.wav"
expect_refusal "rate too low" "8000 to 384000 Hz" "$work/slow.wav" "$work/o.wav"
expect_refusal "rate too high" "8000 to 384000 Hz" "$work/fast.wav" "$work/o.wav"
mkfifo "$work/pipe.hearthvane"
expect_refusal "preset that is a pipe" "not a regular file" --preset-file "$work/pipe.hearthvane" "$example" "$work/o.wav"
expect_refusal "preset that is a folder" "not a regular file" --preset-file "$work" "$example" "$work/o.wav"
expect_refusal "unknown short option" "unknown option -x" -x "$example" "$work/o.wav"
[ ! -e "$work/o.wav" ] && ok "no output after refusals" || bad "a refusal left output"

info=$("$render" --info)
printf '%s\n' "$info" | grep -q '2 in / 2 out' && ok "info shows the configured buses" || bad "info buses: $info"

# The renderer rounds a stored choice and switch as the plug-in does.
printf '%s' '<HearthvaneState><PARAM id="room" value="2.7"/><PARAM id="autoGain" value="0.7"/></HearthvaneState>' > "$work/round.hearthvane"
info=$("$render" --info --preset-file "$work/round.hearthvane")
printf '%s\n' "$info" | grep -q 'Room *Basement' && printf '%s\n' "$info" | grep -q 'Auto Gain *On' \
  && ok "preset values round as in the plug-in" || bad "preset rounding: $info"

# Every row of the typed-values table through --set: read as in the plug-in,
# refused when it says no value in the parameter's unit, and an error when
# it lies outside the range.
table="$(dirname "$0")/../data/typed-values.tsv"
while IFS= read -r line; do
  case "$line" in ok:*) passed=$((passed + 1)) ;; FAIL:*) failures=$((failures + 1)) ;; esac
  echo "$line"
done < <(python3 - "$render" "$table" <<'PY'
import re, subprocess, sys
render, table = sys.argv[1], sys.argv[2]
def run(*args):
    r = subprocess.run([render, *args], capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr.strip()
# The parameters' display names, from the renderer's own list of them.
_, _, listed = run("--info", "--set", "nothing=1")
names = dict(re.findall(r"(\w+) \(([^)]+)\)", listed))
for line in open(table, encoding="utf-8"):
    line = line.rstrip("\n")
    if not line or line.startswith("#"):
        continue
    pid, text, typed, takes = line.split("\t")
    rc, out, err = run("--info", "--set", f"{pid}={text}")
    what = f"typed {pid}={text!r}"
    if typed == "refused" or abs(float(typed) - float(takes)) > 1e-9 * max(1.0, abs(float(takes))):
        wanted = "out of range" if typed != "refused" else ""
        good = rc != 0 and "\n" not in err and wanted in err
        print(("ok: " if good else "FAIL: ") + f"{what} refused ({err})")
        continue
    shown = re.search(r"^\s*" + re.escape(names.get(pid, pid)) + r"\s+(\S+)", out, re.M)
    good = rc == 0 and shown is not None and abs(float(shown.group(1)) - float(takes)) <= (0.5 if float(takes) >= 100 else 0.051)
    print(("ok: " if good else "FAIL: ") + f"{what} reads {shown.group(1) if shown else err}")
PY
)
expect_refusal "a unit of another quantity" "decay is in s or ms, not '5 dB'" --set "decay=5 dB" "$example" "$work/o.wav"

[ "$(md5sum < "$work/input.wav")" = "$before" ] && ok "input untouched" || bad "input changed"

# Every option that --help names, the manual page names too.
manual="$(cd "$(dirname "$0")/../.." && pwd)/packaging/hearthvane-render.1"
missing=
for option in $("$render" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$manual" || missing="$missing $option"
done
[ -z "$missing" ] && ok "the manual page names every option" || bad "the manual page lacks:$missing"

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
