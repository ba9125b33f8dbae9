#!/usr/bin/env bash
# The standalone's own settings file (~/.config/Hearthvane.settings) is
# written as every other file is: a link stays a link and its target gets the
# settings, a damaged file is set aside as ".damaged" before anything reads
# it, the framework's temporaries from a killed write are cleaned once a few
# minutes old (a fresh one is left alone), and a quit leaves no temporary.
# usage: standalone-settings-file.sh STANDALONE
set -uo pipefail
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }

# Starts the app in HOME, waits for its window, and quits it with SIGTERM.
run_app() {
  local home=$1 pid
  HOME="$home" XDG_CONFIG_HOME="$home/.config" JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="none-$$" \
    xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash -c '
      "$0" > /dev/null 2>&1 & pid=$!
      for _ in $(seq 100); do xwininfo -root -tree 2>/dev/null | grep -q "\"Hearthvane\"" && break; sleep 0.1; done
      sleep 1
      kill -TERM $pid; wait $pid' "$app"
}
settings_in() { echo "$1/.config/Hearthvane.settings"; }

# A link, as dotfiles kept in a repository are.
home="$work/linked"
mkdir -p "$home/.config" "$home/dotfiles"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="kept" val="yes"/></PROPERTIES>\n' > "$home/dotfiles/Hearthvane.settings"
ln -s "$home/dotfiles/Hearthvane.settings" "$(settings_in "$home")"
run_app "$home"
[ -L "$(settings_in "$home")" ] && ok "the link stays a link" || bad "the link became a regular file"
grep -q 'name="windowX"' "$home/dotfiles/Hearthvane.settings" && ok "the linked file has the settings" || bad "the linked file was not written"
grep -q 'name="kept"' "$home/dotfiles/Hearthvane.settings" && ok "a setting it had is kept" || bad "a setting it had was lost"

# A damaged file: cut short, and one with a byte that is no UTF-8.
for damage in truncated bad-utf8; do
  home="$work/$damage"
  mkdir -p "$home/.config"
  case $damage in
    truncated) printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="presetName" val="Att' > "$(settings_in "$home")" ;;
    bad-utf8) printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="presetName" val="Att\xffic"/></PROPERTIES>\n' > "$(settings_in "$home")" ;;
  esac
  cp "$(settings_in "$home")" "$work/$damage.original"
  run_app "$home"
  if cmp -s "$home/.config/Hearthvane.settings.damaged" "$work/$damage.original"; then ok "$damage: set aside whole"; else bad "$damage: not set aside"; fi
  grep -q 'name="windowX"' "$(settings_in "$home")" && ok "$damage: a new file was written" || bad "$damage: no new file"
done

# The framework's temporaries of a killed write, an old one and a fresh one.
home="$work/leftovers"
mkdir -p "$home/.config"
old="$home/.config/Hearthvane_temp1f2e3d.settings" fresh="$home/.config/Hearthvane_temp4c5b6a.settings"
echo partial > "$old"; echo partial > "$fresh"
touch -d '2 hours ago' "$old"
run_app "$home"
[ ! -e "$old" ] && ok "an old leftover is cleaned at the start" || bad "an old leftover survived a start"
[ -e "$fresh" ] && ok "a fresh one (a write under way elsewhere) is left alone" || bad "a fresh one was removed"
left=$(find "$home/.config" -maxdepth 1 -name '.hv-*' | wc -l)
[ "$left" = 0 ] && ok "a quit leaves no temporary of its own" || bad "a quit left $left temporaries"

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
