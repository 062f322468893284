#!/usr/bin/env bash
# Installs the game from a build tree and plays a spin from the installed program with the build and
# source trees out of its reach.
#   install_test.sh install BUILD_DIR SOURCE_DIR   cmake --install into a temporary prefix, then move it
#   install_test.sh deb BUILD_DIR SOURCE_DIR       the .deb CPack makes: lintian's verdict, its contents,
#                                                  unpacked and run
set -euo pipefail

mode=$1
build=$(realpath "$2")
source=$(realpath "$3")
work=$(mktemp -d -t qv-install-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the program headless with a spin, in a mount namespace where empty folders hide the build and
# source trees, so the program can only use what was installed. Without namespaces (not root) the
# installed program still runs from a moved prefix, where no path back to the build tree is left.
play_spin() {
    local program=$1
    printf 'tap 240 -400\nwait 6\nstate -\nscreenshot %s\nquit\n' "$work/spin.png" >"$work/spin.txt"
    local run=("$program" --headless --data-dir "$work/data" --seed 7 --script "$work/spin.txt"
        --cross-url 'https://127.0.0.1:9/cross/?title=morvane.qv')
    local hide="mount -t tmpfs qv-hidden \"\$2\" && mount -t tmpfs qv-hidden \"\$1\" && shift 2 && exec \"\$@\""
    if unshare --mount true 2>/dev/null; then
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy unshare --mount sh -c "$hide" sh "$source" "$build" \
            "${run[@]}" >"$work/out.txt" 2>"$work/err.txt" || fail "the installed program failed: $(cat "$work/err.txt")"
        [ -z "$(ls -A "$build" 2>/dev/null)" ] && fail "the build tree was hidden outside the test's namespace"
    else
        echo "note: no mount namespace; the build tree stays in place" >&2
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${run[@]}" >"$work/out.txt" 2>"$work/err.txt" ||
            fail "the installed program failed: $(cat "$work/err.txt")"
    fi
    grep -q '"_spinCount":1,' "$work/out.txt" || fail "no spin was played: $(cat "$work/out.txt")"
    grep -q '"isSpinning":false' "$work/out.txt" || fail "the spin did not end"
    grep -qi 'missing' "$work/err.txt" && fail "a resource was missing: $(cat "$work/err.txt")"
    # The machine's pictures make a screenshot of a few hundred kilobytes; without resources it is a
    # plain colour of a few.
    [ "$(stat -c %s "$work/spin.png" 2>/dev/null || echo 0)" -gt 100000 ] || fail "the screenshot shows no machine"
    rm -rf "$work/data" "$work/spin.png"
}

check_desktop_files() {
    local share=$1
    desktop-file-validate "$share/applications/com.morvane.qv.desktop" || fail "desktop entry"
    appstreamcli validate --no-net "$share/metainfo/com.morvane.qv.metainfo.xml" || fail "AppStream metainfo"
    for size in 16 22 24 32 48 64 128 256 512; do
        local icon="$share/icons/hicolor/${size}x$size/apps/quorvex.png"
        [ -f "$icon" ] || fail "no ${size}x$size icon"
        file "$icon" | grep -q "$size x $size" || fail "$icon is not ${size}x$size"
    done
    [ -f "$share/icons/hicolor/scalable/apps/quorvex.svg" ] || fail "no scalable icon"
    check_man_page "$share/man/man6/quorvex.6.gz"
    [ -f "$share/doc/quorvex/copyright" ] || fail "no copyright file"
    [ -e "$share/games/quorvex/Fonts/DejaVuSans-Bold.ttf" ] && fail "a copy of the system's fallback font is installed"
    return 0
}

# The man page as a reader sees it: every script command that --help lists on a line of its own, and
# a FILES section naming the default data folder.
check_man_page() {
    local man=$1
    [ -f "$man" ] || fail "no compressed man page $man"
    zcat "$man" | grep -q '^\.TH QUORVEX 6 ' || fail "the man page is not in section 6"
    MANWIDTH=80 man -l "$man" 2>/dev/null | col -b >"$work/man.txt"
    local commands
    commands=$("$build/bin/quorvex" --help | awk '/^Script commands/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { print substr($0, 3, 22) }' |
        sed 's/ *$//')
    [ "$(echo "$commands" | wc -l)" -ge 8 ] || fail "--help lists no script commands: $commands"
    while read -r command; do
        grep -qxE " +$(printf '%s' "$command" | sed 's/[][+|.]/\\&/g')" "$work/man.txt" ||
            fail "the man page does not give the script command '$command' a line of its own"
    done <<<"$commands"
    for section in SYNOPSIS 'HOW TO PLAY' OPTIONS 'SCRIPT COMMANDS' KEYS 'STAND-IN SETTINGS' FILES ENVIRONMENT \
        'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
        grep -qx "$section" "$work/man.txt" || fail "the man page has no $section section"
    done
    for folder in '~/.local/share/morvane/qv/' /usr/share/games/quorvex/; do
        sed -n '/^FILES$/,/^[A-Z]/p' "$work/man.txt" | grep -qF "$folder" ||
            fail "the man page's FILES section does not name $folder"
    done
    awk 'length > 80 { print; found = 1 } END { exit found }' "$work/man.txt" >&2 ||
        fail "the man page runs over 80 columns (above)"
    # An option's argument is in italics, its name in bold.
    zcat "$man" | grep -qF '\fB\-\-data\-dir\fR \fIDIR\fR' || fail "the man page's option arguments are not in italics"
}

case $mode in
install)
    cmake --install "$build" --prefix "$work/first" >/dev/null
    mv "$work/first" "$work/moved"
    check_desktop_files "$work/moved/share"
    play_spin "$work/moved/games/quorvex"
    # A prefix whose games/ is on no PATH gets bin/quorvex, which plays as well.
    [ -L "$work/moved/bin/quorvex" ] || fail "no bin/quorvex beside games/quorvex"
    play_spin "$work/moved/bin/quorvex"
    ;;
deb)
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >/dev/null) ||
        fail "cpack could not make the package"
    deb=$(ls "$work"/cpack/quorvex_*.deb)
    # The same build packed again gives the same bytes.
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack-again" >/dev/null) ||
        fail "cpack could not make the package a second time"
    cmp -s "$deb" "$work/cpack-again/$(basename "$deb")" ||
        fail "two packages of the same build differ: $(sha256sum "$deb" "$work/cpack-again/$(basename "$deb")")"
    # Errors and warnings fail, and so does any note about fonts (a copy of a Debian font package's
    # file) or documentation (data named like it); other informational and pedantic notes are shown.
    lintian --pedantic -I --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
        fail "lintian: $(cat "$work/lintian.txt")"
    cat "$work/lintian.txt"
    grep -E '^[A-Z]: .*(font|documentation)' "$work/lintian.txt" && fail "lintian notes on fonts or documentation"
    dpkg-deb -c "$deb" >"$work/contents.txt"
    for path in ./usr/games/quorvex ./usr/share/games/quorvex/Images/bt_spin.png \
        ./usr/share/games/quorvex/Fonts/Exo2-Bold.ttf ./usr/share/games/quorvex/Sounds/win.wav \
        ./usr/share/doc/quorvex/copyright ./usr/share/doc/quorvex/changelog.Debian.gz \
        ./usr/share/man/man6/quorvex.6.gz ./usr/share/applications/com.morvane.qv.desktop \
        ./usr/share/metainfo/com.morvane.qv.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/quorvex.png; do
        grep -q " $path\$" "$work/contents.txt" || fail "the package lacks $path"
    done
    dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "the package does not depend on SDL"
    for package in fonts-dejavu-core fonts-league-spartan fonts-cherrybomb; do
        dpkg-deb -f "$deb" Depends | grep -q "$package" || fail "the package does not depend on $package"
    done
    dpkg-deb -f "$deb" Recommends | grep -q 'ca-certificates' || fail "the package does not recommend ca-certificates"
    dpkg-deb -f "$deb" Homepage | grep -q '^https://' || fail "the package has no Homepage"
    dpkg-deb -f "$deb" Section | grep -qx 'games' || fail "the package is not in section games"
    dpkg-deb -x "$deb" "$work/root"
    # The faces the package links from the font packages it depends on: those packages' files, as
    # installed on this machine, beside the unpacked tree.
    while read -r link; do
        target=$(realpath -m "$link")
        [ -e "${target#"$work/root"}" ] || fail "$link links to ${target#"$work/root"}, which no package installed here"
        mkdir -p "$(dirname "$target")" && cp "${target#"$work/root"}" "$target"
    done < <(find "$work/root/usr/share/games" -type l)
    check_desktop_files "$work/root/usr/share"
    play_spin "$work/root/usr/games/quorvex"
    ;;
*) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
