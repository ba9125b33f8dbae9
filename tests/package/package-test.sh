#!/usr/bin/env bash
# The Debian package from the outside: built from this build, unpacked into a
# scratch root, its file list checked, its VST3 module loaded by the host test
# and its renderer run from there.
# usage: package-test.sh SOURCE_DIR BUILD_DIR HOST_TESTS WORK_DIR
set -uo pipefail
src=$1 build=$2 host_tests=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
failures=0 passed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failures=$((failures + 1)); echo "FAIL: $1"; }

if ! "$src/scripts/package" --from-build "$build" "$work/out"; then
  echo "0 passed, 1 failed"; exit 1
fi
deb=$(ls "$work"/out/hearthvane_*.deb)
ok "built $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root" && ok "unpacked" || bad "dpkg-deb -x"
root="$work/root"
version=$(sed -n 's/^project(Hearthvane VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

expected=(
  usr/bin/hearthvane
  usr/bin/hearthvane-render
  usr/lib/vst3/Hearthvane.vst3/Contents/x86_64-linux/Hearthvane.so
  usr/lib/lv2/Hearthvane.lv2/libHearthvane.so
  usr/lib/clap/Hearthvane.clap
  usr/lib/lv2/Hearthvane.lv2/manifest.ttl
  usr/lib/lv2/Hearthvane.lv2/dsp.ttl
  usr/lib/lv2/Hearthvane.lv2/ui.ttl
  usr/share/applications/hearthvane.desktop
  usr/lib/lv2/Hearthvane.lv2/presets.ttl
  usr/share/icons/hicolor/scalable/apps/hearthvane.svg
  usr/share/metainfo/example.glasswing.hearthvane.metainfo.xml
  usr/share/man/man1/hearthvane.1.gz
  usr/share/man/man1/hearthvane-render.1.gz
  usr/share/doc/hearthvane/copyright
  usr/share/doc/hearthvane/changelog.gz
)
if [ "$(dpkg --print-architecture)" != amd64 ]; then
  expected=("${expected[@]/x86_64-linux/$(uname -m)-linux}")
fi
for size in 16 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x$size/apps/hearthvane.png")
done
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] && ok "has /$f" || bad "missing /$f"
done
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] && ok "everything under /usr" || bad "files outside /usr: $outside"
for f in usr/bin/hearthvane usr/bin/hearthvane-render; do
  [ -x "$root/$f" ] && ok "/$f is executable" || bad "/$f not executable"
done
depends=$(dpkg-deb -f "$deb" Depends)
printf '%s' "$depends" | grep -q 'libc6' && printf '%s' "$depends" | grep -q 'libexpat1' \
  && ok "Depends from the linked libraries: $depends" || bad "Depends: $depends"
man -l "$root/usr/share/man/man1/hearthvane-render.1.gz" 2>/dev/null | grep -q -- '--preset-file' \
  && ok "man page renders" || bad "man page"
# Built hardened: lintian finds no binary without bind-now or fortified functions.
! grep -q 'hardening-' "$work/out/lintian.txt" && ok "hardened binaries" \
  || bad "hardening: $(grep 'hardening-' "$work/out/lintian.txt" | head -3)"

# Each icon is a PNG of the size its folder names; the scalable one is SVG.
for png in "$root"/usr/share/icons/hicolor/*x*/apps/hearthvane.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')
  [ "$dims" = "$size" ] || bad "icon in $size is $dims"
done
head -c 200 "$root/usr/share/icons/hicolor/scalable/apps/hearthvane.svg" | grep -q '<svg' \
  && ok "icons: the sizes their folders name, and an SVG" || bad "scalable icon is not SVG"
# Software centres read the metainfo; the validator takes the packaged file as it is.
metainfo="$root/usr/share/metainfo/example.glasswing.hearthvane.metainfo.xml"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" > "$work/appstream.txt" 2>&1 \
    && grep -q "<release version=\"$version\" date=\"20[0-9][0-9]-[01][0-9]-[0-3][0-9]\"/>" "$metainfo" \
    && ok "appstreamcli validate --no-net: $(tail -1 "$work/appstream.txt")" || { bad "appstream"; cat "$work/appstream.txt"; }
else
  bad "appstreamcli is not installed (package appstream)"
fi

# Every place that names the version takes it from the project.
zcat "$root/usr/share/man/man1/hearthvane.1.gz" | head -1 | grep -qF "Hearthvane $version" \
  && zcat "$root/usr/share/doc/hearthvane/changelog.gz" | head -1 | grep -qF "hearthvane ($version)" \
  && dpkg-deb -f "$deb" Version | grep -qx "$version" \
  && ok "version $version in the manual, the changelog and the package" || bad "version not $version everywhere"

# The unpacked module loads as a host loads it.
HEARTHVANE_VST3_BUNDLE="$root/usr/lib/vst3/Hearthvane.vst3" "$host_tests" \
  --gtest_filter='HostedModule.Identity:HostedModule.ParametersLayoutsTailAndLatency:HostedModule.OpensItsEditor' \
  > "$work/host.log" 2>&1 && ok "host test loads the unpacked VST3" || { bad "host test"; cat "$work/host.log"; }
HEARTHVANE_VST3_BUNDLE="$root/usr/lib/vst3/Hearthvane.vst3" HEARTHVANE_CLAP_BINARY="$root/usr/lib/clap/Hearthvane.clap" "$host_tests" \
  --gtest_filter='ClapHost.TheDescriptorIsTheProducts:ClapHost.ParametersAreTheTablesWithTheVst3sFlags:ClapHost.RendersAsTheVst3WithTheSameAutomation:ClapHost.ItsWindowOpens*' \
  > "$work/clap.log" 2>&1 && ok "the CLAP host test loads the unpacked CLAP plug-in" || { bad "CLAP host test"; cat "$work/clap.log"; }

# The unpacked modules export their entry points alone and leave memory when unloaded.
HEARTHVANE_VST3_BINARY="$root/usr/lib/vst3/Hearthvane.vst3/Contents/x86_64-linux/Hearthvane.so" \
  HEARTHVANE_LV2_BINARY="$root/usr/lib/lv2/Hearthvane.lv2/libHearthvane.so" \
  HEARTHVANE_CLAP_BINARY="$root/usr/lib/clap/Hearthvane.clap" \
  "$(dirname "$host_tests")/hearthvane_module_tests" > "$work/modules.log" 2>&1 \
  && ok "the unpacked modules export only their entry points and unload" || { bad "module exports or unloading"; cat "$work/modules.log"; }

# The unpacked renderer finds the module installed beside it, however it is called.
info=$(cd "$work" && PATH="$root/usr/bin:$PATH" hearthvane-render --info 2>&1)
printf '%s\n' "$info" | grep -q "module $root/usr/lib/vst3/Hearthvane.vst3" \
  && ok "renderer found through PATH uses the module beside it" || bad "renderer through PATH: $info"
info=$("$root/usr/bin/hearthvane-render" --info 2>&1)
printf '%s\n' "$info" | grep -qF "Hearthvane $version by Glasswing Studios" \
  && printf '%s\n' "$info" | grep -q "module $root/usr/lib/vst3/Hearthvane.vst3" \
  && ok "unpacked renderer --info uses the unpacked module" || bad "renderer --info: $info"

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
