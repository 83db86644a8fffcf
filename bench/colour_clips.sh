# Sourced by the benchmark scripts that tell clips apart by their colour on the screen:
# make_colour_clips DIR WxH SECONDS COLOUR... makes DIR/COLOUR.mpg of each, the one colour
# throughout (MPEG-1, 25 frames a second).
make_colour_clips() {
    local dir=$1 size=$2 seconds=$3 colour
    shift 3
    for colour in "$@"; do
        ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
            -i "color=c=$colour:size=$size:rate=25:duration=$seconds" -c:v mpeg1video \
            "$dir/$colour.mpg"
    done
}
# The soak's, on X11 and on weston alike: DIR/red.mpg, DIR/lime.mpg and DIR/blue.mpg, short, so
# that the list changes file often.
make_soak_clips() {
    make_colour_clips "$1" 160x120 0.6 red lime blue
}
# The first play's after start, on X11 and on weston alike: DIR/red.mpg and DIR/blue.mpg.
make_first_play_clips() {
    make_colour_clips "$1" 320x240 5 red blue
}
