#!/usr/bin/env bash
# The standalone on an ordinary desktop, each case on a virtual screen of its
# own (1920 x 1200): a logout's signal saves what the close button saves, and
# at any desktop scale the whole window, title bar included, is on the screen.
# usage: standalone-desktop.sh STANDALONE
set -uo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)

# One case on the current display: SCALE (1, gdkN or xft2), the work area a
# window manager would announce ("x, y, w, h", or "none"), then SIGNAL or "none".
if [ "${2:-}" = --case ]; then
  scale=$3 workarea=$4 signal=$5 work=$6
  [ "$workarea" != none ] && xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$workarea"
  case "$scale" in
    gdk2) printf 'Gdk/WindowScalingFactor 2\nXft/DPI 196608\n' > "$work/xsettings"
          xsettingsd -c "$work/xsettings" > /dev/null 2>&1 & settingsd=$!
          sleep 1 ;;
    # A desktop announcing any scale at all, up to absurd ones.
    gdk*) printf 'Gdk/WindowScalingFactor %s\n' "${scale#gdk}" > "$work/xsettings"
          xsettingsd -c "$work/xsettings" > /dev/null 2>&1 & settingsd=$!
          sleep 1 ;;
    xft2) printf 'Xft.dpi: 192\n' | xrdb -merge ;;
  esac
  home="$work/home-$scale-${workarea//[ ,]/}-$signal"
  # No JACK server: the app must start without one, and must not start one.
  HOME="$home" XDG_CONFIG_HOME="$home/.config" JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="none-$$" \
    "$app" > "$work/app.log" 2>&1 &
  pid=$!
  # The top-level window as the X server has it, in pixels: "WxH+x+y  +X+Y",
  # the last pair on the screen. (xwininfo -name misses a UTF-8 title.)
  geometry() { xwininfo -root -tree 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "Hearthvane": .* \([0-9]*\)x\([0-9]*\)[-+][0-9]*[-+][0-9]* *\([-+][0-9]*\)\([-+][0-9]*\)$/\1 \2 \3 \4/p' | head -1; }
  for _ in $(seq 100); do
    [ -n "$(geometry)" ] && break
    sleep 0.1
  done
  sleep 1 # the window settles at its size
  read -r w h x y < <(geometry)
  x=${x#+} y=${y#+}
  echo "window ${w:-?}x${h:-?} at ${x:-?},${y:-?}"
  if [ "$signal" = none ]; then
    if kill -TERM "$pid" 2>/dev/null; then wait "$pid"; echo "status: $?"; else wait "$pid"; echo "status: gone before the signal ($?)"; fi
  else
    # TERM+HUP: the two at once, as a logout may send them.
    for one in ${signal//+/ }; do kill "-$one" "$pid"; done
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then echo "status: still running"; kill -KILL "$pid"; else wait "$pid"; echo "status: $?"; fi
    grep -q 'name="filterState"' "$home/.config/Hearthvane.settings" 2>/dev/null && echo "state: saved" || echo "state: lost"
    grep -q 'name="windowX"' "$home/.config/Hearthvane.settings" 2>/dev/null && echo "settings: saved" || echo "settings: lost"
  fi
  [ -n "${settingsd:-}" ] && kill "$settingsd" 2>/dev/null
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 passed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }
run_case() { xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$here/standalone-desktop.sh" "$app" --case "$@" "$work"; }

# A desktop: the scale, and the work area its window manager leaves free of
# panels (none on a bare X server, where the whole screen counts).
while read -r scale workarea; do
  out=$(run_case "$scale" "$workarea" none)
  [ "$workarea" = none ] && workarea="0, 0, 1920, 1200"
  IFS=', ' read -r ax ay aw ah <<< "$workarea"
  read -r w h x y < <(printf '%s\n' "$out" | sed -n 's/^window \([0-9]*\)x\([0-9]*\) at \(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\)$/\1 \2 \3 \4/p')
  if ! printf '%s\n' "$out" | grep -q '^status: 0$'; then
    bad "scale $scale, work area $workarea: the app did not live to quit cleanly: $out"
  elif [ -n "${w:-}" ] && [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x + w)) -le $((ax + aw)) ] && [ $((y + h)) -le $((ay + ah)) ]; then
    ok "scale $scale, work area $workarea: the whole window is in it (${w}x${h} at $x,$y)"
  else
    bad "scale $scale, work area $workarea: $out"
  fi
  # Scaled desktops draw the window larger than at 1.
  [ "$scale" = 1 ] && width1=${w:-0}
  if [ "$scale" != 1 ] && [ -n "${w:-}" ]; then
    [ "$w" -gt "$width1" ] && ok "scale $scale: drawn at the desktop's scale" || bad "scale $scale: ${w} pixels wide, as at 1 (${width1})"
  fi
done <<'CASES'
1 0, 0, 1920, 1200
gdk2 0, 0, 1920, 1200
gdk2 0, 64, 1920, 1136
gdk2 none
xft2 none
gdk10 0, 64, 1920, 1136
gdk10 none
gdk1000 0, 64, 1920, 1136
gdk1000 none
gdk1000000000 0, 0, 1920, 1200
gdk1000000000 none
CASES

for signal in TERM INT HUP TERM+HUP; do
  out=$(run_case 1 none "$signal")
  printf '%s\n' "$out" | grep -q '^status: 0$' && printf '%s\n' "$out" | grep -q '^state: saved$' \
    && printf '%s\n' "$out" | grep -q '^settings: saved$' \
    && ok "SIG$signal quits cleanly, saving the state and the settings" || bad "SIG$signal: $out"
done

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
