#!/usr/bin/env bash
# Real players read every playlist form quavette-scan writes: mpv and VLC play each entry of
# each form, names with non-ASCII letters, blanks and brackets among them; after the whole
# tree is moved elsewhere, the relative forms still play every entry from the new place. No X
# server is needed: both players run without video and sound.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need mpv cvlc
: "${QUAVETTE_SCAN_EXE:?QUAVETTE_SCAN_EXE must name the built quavette-scan}"
T=$(mktemp -d "${TMPDIR:-/tmp}/quavette-e2e.XXXXXX")
trap e2e_cleanup EXIT
export HOME=$T/home XDG_CACHE_HOME=$T/home/.cache
mkdir -p "$HOME"

LIB=$T/music
ALBUM="$LIB/Ünïcödé Straße [live]"
make_wav "$ALBUM/01 Ärger.wav"
make_mp3 "$ALBUM/02 hit (remix).mp3"
make_wav "$ALBUM/03 日本語.wav"
# MP3 comes before WAV in the kinds' order.
NAMES=$'02 hit (remix).mp3\n01 Ärger.wav\n03 日本語.wav'

# VLC refuses to run as root: then it runs as nobody, who may read the tree.
vlc_as=()
if [ "$(id -u)" = 0 ]; then
    chmod -R a+rX "$T"
    chmod a+x "$(dirname "$T")" 2>/dev/null || true
    vlc_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# The names of the music files a player opened from a playlist, one a line, in its order; each
# must lie in `folder`.
mpv_played() {
    local list=$1 folder=$2 out=$T/mpv.out rc=0
    (cd "$(dirname "$list")" && timeout 60 mpv --no-config --ao=null --ao-null-untimed --vo=null --no-video \
        --term-status-msg= "$list") >"$out" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || { sed 's/^/    /' "$out" >&2; fail "mpv ended with $rc on $list"; }
    sed -n 's/^Playing: //p' "$out" | while IFS= read -r p; do
        case $p in /*) ;; *) p="$(dirname "$list")/$p" ;; esac
        [ "$(cd "$(dirname "$p")" && pwd -P)" = "$(cd "$folder" && pwd -P)" ] || echo "ELSEWHERE: $p"
        [ -f "$p" ] || echo "MISSING: $p"
        basename "$p"
    done
}

vlc_played() {
    local list=$1 folder=$2 out=$T/vlc.out rc=0
    HOME=$T/home timeout 60 "${vlc_as[@]}" cvlc -I dummy --play-and-exit --aout=dummy --no-video -vv "$list" \
        >"$out" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || { tail -n 20 "$out" | sed 's/^/    /' >&2; fail "VLC ended with $rc on $list"; }
    grep -o "creating demux: access='file' demux='any' location='[^']*' file='[^']*'" "$out" |
        sed "s/.*file='//; s/'\$//" | grep -v '\.m3u8\?$' | while IFS= read -r p; do
        [ "$(dirname "$p")" = "$folder" ] || echo "ELSEWHERE: $p"
        [ -f "$p" ] || echo "MISSING: $p"
        basename "$p"
    done | awk '!seen[$0]++'
}

check_players() {
    local list=$1 folder=$2 what=$3
    expect_eq "what mpv played of $what" "$NAMES" "$(mpv_played "$list" "$folder")"
    expect_eq "what VLC played of $what" "$NAMES" "$(vlc_played "$list" "$folder")"
}

for paths in absolute relative; do
    for text in system utf8; do
        for lines in plain extended; do
            form="--paths $paths --text $text --lines $lines"
            say "$form"
            rm -rf "$T/moved" "$ALBUM"/PlayList.m3u*
            "$QUAVETTE_SCAN_EXE" --ini "$T/set.ini" --kinds wav,mp3 $form "$LIB" >"$T/scan.log" 2>&1 ||
                { cat "$T/scan.log" >&2; fail "quavette-scan $form failed"; }
            name=PlayList.m3u
            [ $text = utf8 ] && name=PlayList.m3u8
            [ -f "$ALBUM/$name" ] || fail "no $name for $form"
            [ "$(ls "$ALBUM" | grep -c '^PlayList')" = 1 ] || fail "more than one playlist for $form"
            [ "$(head -c 7 "$ALBUM/$name")" = "#EXTM3U" ] || [ $text$lines = systemplain ] ||
                fail "$name of $form does not start with #EXTM3U"
            [ "$(grep -c '^#EXTINF:' "$ALBUM/$name")" = "$([ $lines = extended ] && echo 3 || echo 0)" ] ||
                fail "the #EXTINF lines of $form"
            [ $text = utf8 ] && { iconv -f UTF-8 -t UTF-8 "$ALBUM/$name" >/dev/null || fail "$name is not UTF-8"; }
            check_players "$ALBUM/$name" "$ALBUM" "$form"
            if [ $paths = relative ]; then
                # The whole tree moved (a copy on another disk or a stick): still every entry.
                mkdir -p "$T/moved"
                mv "$LIB" "$T/moved/"
                moved="$T/moved/music/$(basename "$ALBUM")"
                check_players "$moved/$name" "$moved" "$form, moved"
                mv "$T/moved/music" "$LIB"
            fi
        done
    done
done
say "passed"
