# Debian source packages, fetched with apt-get source and unpacked once into a cache shared by the
# scripts that build libraries from them (scripts/build-fuzz-deps). Sourced, not run.
#
#   debian_source PACKAGE VERSION   prints the folder of the unpacked source
#
# The cache is the web libraries' own (the same sources), so a machine that built those fetches
# nothing again. apt-get reads a private list of deb-src entries made from the machine's own deb
# entries (the main archive only), so no archive address is written anywhere and the system's apt
# configuration is untouched. Fetching holds the cache's lock, as the web build does.

DEBIAN_SOURCES_ROOT=${QV_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvex/web-deps}

_debian_apt_options() {
  local apt=$DEBIAN_SOURCES_ROOT/apt
  echo "-o Dir::Etc::SourceList=$apt/sources.list -o Dir::Etc::SourceParts=$apt/parts" \
    "-o Dir::State::Lists=$apt/lists -o Dir::Cache=$apt/cache -o Debug::NoLocking=1" \
    "-o APT::Sandbox::User=root"
}

_debian_prepare_apt() {
  local apt=$DEBIAN_SOURCES_ROOT/apt f
  mkdir -p "$apt"/{parts,lists/partial,cache/archives/partial}
  : >"$apt/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb\s' /etc/apt/sources.list | grep -v security | sed 's/^deb\s/deb-src /' >>"$apt/sources.list" || true
  fi
  rm -f "$apt"/parts/*
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      "$f" >"$apt/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    grep -E '^deb\s' "$f" | grep -v security | sed 's/^deb\s/deb-src /' >"$apt/parts/$(basename "$f")" || true
  done
  # shellcheck disable=SC2046
  apt-get $(_debian_apt_options) update -qq
}

debian_source() {
  local package=$1 version=$2
  local dir=$DEBIAN_SOURCES_ROOT/sources/${package}_${version//[:+~]/_}
  if [ ! -f "$dir/.unpacked" ]; then
    mkdir -p "$DEBIAN_SOURCES_ROOT"
    (
      flock 8
      if [ ! -f "$dir/.unpacked" ]; then
        ls "$DEBIAN_SOURCES_ROOT/apt/lists" 2>/dev/null | grep -q Sources || _debian_prepare_apt
        rm -rf "$dir" && mkdir -p "$dir/fetch"
        echo "fetching $package $version" >&2
        # shellcheck disable=SC2046
        (cd "$dir/fetch" && apt-get $(_debian_apt_options) source -qq "$package=$version" >/dev/null)
        mv "$(find "$dir/fetch" -mindepth 1 -maxdepth 1 -type d | head -1)" "$dir/src" && rm -rf "$dir/fetch"
        touch "$dir/.unpacked"
      fi
    ) 8>"$DEBIAN_SOURCES_ROOT/.lock"
  fi
  echo "$dir/src"
}
