# Fetches one of Debian trixie's source packages, unpacked, with a private apt
# configuration under the cache, so the machine's own apt state is untouched.
# Sourced by the fetch scripts, which define fail() first.
#   trixie_source PACKAGE EXPECTED-VERSION ANY-VERSION CACHE OUT
# unpacks PACKAGE into OUT (replacing it): version EXPECTED-VERSION, or with
# ANY-VERSION=1 whatever trixie serves; sets served_version.
trixie_source() {
  local package=$1 expected=$2 any_version=$3 cache=$4 out=$5
  command -v dpkg-source >/dev/null || fail "dpkg-source is missing; install dpkg-dev"
  local apt_dir="$cache/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/src"
  # The mirror comes from the machine's own apt configuration.
  local site
  site=$(apt-get indextargets --format '$(SITE)' 2>/dev/null | grep -v -- '-security' | head -1)
  [ -n "$site" ] || fail "no apt mirror configured on this machine; add one to /etc/apt/sources.list"
  echo "deb-src $site trixie main" > "$apt_dir/sources.list"
  local opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=-"
              -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
              -o "APT::Get::List-Cleanup=0")

  echo "reading the trixie source index"
  apt-get "${opts[@]}" update -qq || fail "apt-get update of the private source list failed; check the network"
  served_version=$(apt-cache "${opts[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
  [ -n "$served_version" ] || fail "trixie serves no $package source package"
  if [ "$served_version" != "$expected" ] && [ "$any_version" != 1 ]; then
    fail "trixie serves $package $served_version, but the project is tested with $expected"
  fi

  (
    cd "$apt_dir/src"
    rm -rf "./$package"-*/ "./${package}"_* unpacked
    echo "downloading the $package $served_version source package"
    apt-get "${opts[@]}" source --download-only "$package=$served_version" >/dev/null || fail "apt-get source $package=$served_version failed"
    local dsc
    dsc=$(ls -1 "${package}"_*.dsc | sort -V | tail -1)
    [ -n "$dsc" ] || fail "no $package .dsc downloaded"
    dpkg-source --no-check -x "$dsc" unpacked >/dev/null || fail "dpkg-source could not unpack $dsc"
    rm -rf "$out"
    mv unpacked "$out"
    rm -f "./${package}"_*
  ) || exit 1
}
