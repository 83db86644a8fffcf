#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks every installed file: where it lands,
# that the desktop entry and the metainfo validate and agree with each other, that the entry
# claims the types a file manager gives real movie and playlist files, the icon sizes, and the
# manual page.
# Usage: install.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

id=org.tarnwick.Tarnwick
sizes=(16 22 24 32 48 64 128 256)
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
manpage=$prefix/share/man/man1/tarnwick.1

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

# Exactly these files, nothing else.
expected=(bin/tarnwick share/applications/$id.desktop share/metainfo/$id.metainfo.xml
          share/icons/hicolor/scalable/apps/$id.svg share/man/man1/tarnwick.1)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) ||
    fail "the installed files differ from the list above (< expected, > installed)"
[[ -x $prefix/bin/tarnwick ]] || fail "bin/tarnwick is not executable"

# Desktop entry.
out=$(desktop-file-validate "$desktop" 2>&1)
[[ $? -eq 0 && -z $out ]] || fail "desktop-file-validate: $out"
entry() { # entry GROUP KEY: the value of KEY in [GROUP]
    awk -v group="[$1]" -v key="$2" '
        /^\[/ { inside = ($0 == group) }
        inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$desktop"
}
[[ $(entry "Desktop Entry" Exec) == "tarnwick %U" ]] || fail "Exec is '$(entry "Desktop Entry" Exec)'"
tryexec=$(entry "Desktop Entry" TryExec)
[[ -x $prefix/bin/$tryexec ]] || fail "TryExec '$tryexec' is not the installed program"
[[ $(entry "Desktop Entry" Icon) == "$id" ]] || fail "Icon is not $id"
[[ $(entry "Desktop Entry" Actions) == *enqueue\;* ]] || fail "no enqueue action listed"
[[ $(entry "Desktop Action enqueue" Exec) == "tarnwick --enqueue %U" ]] ||
    fail "the enqueue action runs '$(entry "Desktop Action enqueue" Exec)'"
for key in "Name[ru]" "GenericName[ru]" "Comment[ru]" "Desktop Action enqueue/Name[ru]"; do
    group="Desktop Entry"
    [[ $key == */* ]] && group=${key%/*} key=${key#*/}
    [[ -n $(entry "$group" "$key") ]] || fail "no $key in [$group]"
done

# Every type the entry claims is one shared-mime-info knows, as a type or an alias; video/vnd.avi
# is the registered name for AVI that newer databases know.
mime=/usr/share/mime
IFS=';' read -ra types <<<"$(entry "Desktop Entry" MimeType)"
for type in "${types[@]}"; do
    [[ $type == video/vnd.avi ]] && continue
    [[ -f $mime/$type.xml ]] || grep -q "^$type " "$mime/aliases" || fail "unknown MIME type $type"
done

# A file manager offers the program for real files of each container: their content type, as
# shared-mime-info sniffs it, is among the entry's types.
clips=$work/clips
mkdir -p "$clips"
while read -r name options; do
    # shellcheck disable=SC2086 # the options are words
    ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=128x96:rate=25 -t 0.2 \
        $options "$clips/$name" || fail "ffmpeg could not make $name"
done <<'CLIPS'
movie.mpg -c:v mpeg1video -f mpeg
movie.mpeg -c:v mpeg1video -f mpeg
avseq01.dat -c:v mpeg1video -f mpeg
movie.avi -c:v mpeg4
movie.mov -c:v mpeg4
movie.mp4 -c:v mpeg4
movie.m4v -c:v mpeg4 -f mp4
movie.mkv -c:v mpeg4
movie.webm -c:v libvpx
movie.ogv -c:v libtheora
movie.flv -c:v flv1
movie.wmv -c:v wmv2
movie.asf -c:v wmv2
movie.3gp -c:v mpeg4
movie.3g2 -c:v mpeg4
movie.ts -c:v mpeg2video
movie.m2ts -c:v mpeg2video
CLIPS
# A Video CD's track as copied from the disc: MPEG sectors in a RIFF/CDXA wrapper.
{
    printf 'RIFF\x24\x00\x00\x00CDXAfmt \x10\x00\x00\x00'
    head -c 16 /dev/zero
    printf 'data\x00\x00\x00\x00'
    cat "$clips/avseq01.dat"
} >"$clips/cdxa.dat"
# Playlist files as other players write them.
printf '#EXTM3U\n#EXTINF:1,Movie\n/films/movie.mpg\n' >"$clips/list.m3u8"
printf '/films/movie.mpg\r\n' >"$clips/list.m3u"
printf '[playlist]\nFile1=/films/movie.mpg\nNumberOfEntries=1\nVersion=2\n' >"$clips/list.pls"
for clip in "$clips"/*; do
    type=$(GIO_USE_VFS=local gio info -a standard::content-type "$clip" |
        sed -n 's/^ *standard::content-type: //p')
    [[ " ${types[*]} " == *" $type "* ]] || fail "${clip##*/} is $type, which the entry does not claim"
done
# A stream's playlist names no local files.
[[ " ${types[*]} " != *" application/vnd.apple.mpegurl "* ]] ||
    fail "the entry claims application/vnd.apple.mpegurl, the type of a stream"

# Metainfo: valid, with no warning or info, and agreeing with the entry and the project.
# AppStream before 1.0 does not know <developer>, which 1.0 asks for in place of the
# <developer_name> it now rejects: only that one info is let through.
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
grep -E '^ *[EWI]: ' <<<"$out" | grep -v -E '^ *I: [^ ]+ unknown-tag developer$' &&
    fail "appstreamcli validate reported the lines above"
out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $out"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
# The types the metainfo names are the entry's, the playlists' among them.
mediatypes=$(sed -n 's|^ *<mediatype>\(.*\)</mediatype>$|\1|p' "$metainfo")
for type in audio/x-mpegurl audio/mpegurl audio/x-scpls; do
    grep -qx "$type" <<<"$mediatypes" || fail "the metainfo does not name $type"
done
for type in $mediatypes; do
    [[ " ${types[*]} " == *" $type "* ]] || fail "the metainfo names $type, which the entry does not claim"
done
newest=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[[ $newest == "$version" ]] || fail "the newest release in the metainfo is $newest, the project's $version"

# Icons: each PNG has its size, and matches a fresh render of its SVG.
for size in "${sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    got=$(/usr/bin/identify -format '%wx%h' "$png")
    [[ $got == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $got"
    svg=$source/data/icons/$id.svg
    [[ -f $source/data/icons/$id-$size.svg ]] && svg=$source/data/icons/$id-$size.svg
    rsvg-convert --width "$size" --height "$size" --output "$work/render.png" "$svg"
    differing=$(/usr/bin/compare -metric AE -fuzz 2% "$png" "$work/render.png" null: 2>&1)
    [[ $differing == 0 ]] || fail "${size}.png is not its SVG rendered ($differing pixels differ): run scripts/render-icons.sh"
done

# The window's resource file names the window icon's sizes (up to 64; larger ones come from the
# theme), and each file it names exists.
qrc=$source/data/icons/tarnwick.qrc
grep -q "<file>$id.svg</file>" "$qrc" || fail "tarnwick.qrc does not list $id.svg"
for size in "${sizes[@]}"; do
    if ((size <= 64)); then
        grep -q "<file>$size.png</file>" "$qrc" || fail "tarnwick.qrc does not list $size.png"
    fi
done
grep -o '<file>[^<]*</file>' "$qrc" | sed 's/<[^>]*>//g' | while read -r file; do
    [[ -f $source/data/icons/$file ]] || echo "FAIL: tarnwick.qrc lists $file, which is missing"
done | grep . && failures=$((failures + 1))

# Manual page: renders with no warning, and names the version.
out=$(LC_ALL=C.UTF-8 groff -man -ww -z -K utf8 -Tutf8 "$manpage" 2>&1)
[[ -z $out ]] || fail "groff: $out"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manpage" 2>&1 >"$work/man.txt")
[[ -z $out ]] || fail "man: $out"
grep -q "Tarnwick $version" "$work/man.txt" || fail "the manual page does not name version $version"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -q "^$section\$" "$work/man.txt" || fail "the manual page has no $section section"
done

((failures == 0)) || exit 1
echo "install: all checks passed"
