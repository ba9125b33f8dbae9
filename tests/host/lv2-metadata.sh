#!/usr/bin/env bash
# The LV2 bundle's metadata as RDF tools read it: the maker's homepage, no
# empty e-mail, no nameless preset, the ten factory presets, units, and no
# validator error.
# usage: lv2-metadata.sh BUNDLE RENDERER
set -uo pipefail
bundle=$1 renderer=$2
uri=https://glasswing.example/plugins/hearthvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 passed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }

for f in manifest dsp ui presets; do
  sordi "$bundle/$f.ttl" > "$work/$f.nt" 2>&1 && ok "$f.ttl parses" || bad "$f.ttl does not parse"
done
grep -q '<http://xmlns.com/foaf/0.1/homepage> <https://glasswing.example/>' "$work/dsp.nt" \
  && ok "maker's homepage" || bad "no homepage triple"
! grep -q 'foaf/0.1/mbox' "$work/dsp.nt" && ok "no foaf:mbox" || bad "foaf:mbox present"
! grep -q '<http://www.w3.org/2000/01/rdf-schema#label> "" *\.$' "$work/manifest.nt" "$work/presets.nt" && ok "no nameless preset" || bad "a nameless preset is listed"
# A unit for every parameter that has one, as the plug-in tells a host (all
# of them are control ports).
withUnit=$("$renderer" --info | sed -n 's/^ *[0-9]* parameters (\([0-9]*\) with a unit).*/\1/p')
units=$(grep -c '<http://lv2plug.in/ns/extensions/units#unit>' "$work/dsp.nt")
[ -n "$withUnit" ] && [ "$units" -eq "$withUnit" ] && ok "units on the $withUnit parameters that have one" \
  || bad "$units units for ${withUnit:-an unknown number of} parameters with one"
! grep -q '"" *\.$' "$work"/*.nt && ok "no empty literal" || bad "an empty literal"

# The LV2 specifications' own bundles too, where the plug-in classes are defined.
specs=$(ls -d /usr/lib/lv2 /usr/lib/*/lv2 2>/dev/null | tr '\n' ':')
info=$(LV2_PATH="$(dirname "$bundle"):$specs" lv2info "$uri" 2>&1)
printf '%s\n' "$info" | grep -q 'Author Homepage: *https://glasswing.example/' && ok "lv2info: homepage" || bad "lv2info homepage: $info"
! printf '%s\n' "$info" | grep -q 'Author Email' && ok "lv2info: no e-mail" || bad "lv2info shows an e-mail"
printf '%s\n' "$info" | grep -q 'Name: *Hearthvane' && ok "lv2info: name" || bad "lv2info name"
printf '%s\n' "$info" | grep -q 'Class: *Reverb' && ok "lv2info: class Reverb" || bad "lv2info class: $(printf '%s\n' "$info" | grep Class)"
grep -q '<http://usefulinc.com/ns/doap#description> "A reverb that places a recording' "$work/dsp.nt" \
  && ok "a one-sentence description" || bad "description"
# (Their names and values are checked against the table by HostedLv2Module.)
presets=$(printf '%s\n' "$info" | sed -n '/Presets:/,/^$/p' | grep -c -v -E 'Presets:|^$')
[ "$presets" -eq 10 ] && ok "lv2info: ten presets" || bad "lv2info lists $presets presets"

# lv2_validate: no error at all, and no warning.
report=$(LV2_PATH="$specs" lv2_validate "$bundle"/*.ttl 2>&1)
printf '%s\n' "$report" | grep -q 'Found 0 errors' && ! printf '%s\n' "$report" | grep -q -E '^(error|warning)' \
  && ok "lv2_validate: $(printf '%s\n' "$report" | tail -1)" || bad "lv2_validate: $report"

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
