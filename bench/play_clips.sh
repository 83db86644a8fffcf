# Sourced by the playback CPU benchmarks: make_play_clips DIR makes the clips they play there,
# DIR/small.mpg (640x480 MPEG-1, as the designed window shows) and DIR/720p.mp4 (H.264), 30 s each.
make_play_clips() {
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i testsrc=size=640x480:rate=25:duration=30 \
        -f lavfi -i sine=frequency=440:duration=30 \
        -c:v mpeg1video -q:v 4 -c:a mp2 "$1/small.mpg"
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i testsrc=size=1280x720:rate=25:duration=30 \
        -f lavfi -i sine=frequency=440:duration=30 \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$1/720p.mp4"
}
