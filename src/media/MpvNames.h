#pragma once

// Every mpv option, property, command and value the media player uses, in one place.
namespace mpvname {

// Options set before mpv_initialize.
inline constexpr const char* Config = "config";
inline constexpr const char* LoadScripts = "load-scripts";
// mpv's own scripts: each a Lua interpreter on a thread of its own, of no use without its keys.
inline constexpr const char* LoadStatsOverlay = "load-stats-overlay";
inline constexpr const char* LoadOsdConsole = "load-osd-console";
inline constexpr const char* LoadAutoProfiles = "load-auto-profiles";
inline constexpr const char* Ytdl = "ytdl";
inline constexpr const char* Osc = "osc";
inline constexpr const char* InputDefaultBindings = "input-default-bindings";
inline constexpr const char* InputVoKeyboard = "input-vo-keyboard";
inline constexpr const char* InputCursor = "input-cursor";
inline constexpr const char* Idle = "idle";
inline constexpr const char* KeepOpen = "keep-open";
inline constexpr const char* KeepOpenPause = "keep-open-pause";
inline constexpr const char* ForceWindow = "force-window";
inline constexpr const char* AudioDisplay = "audio-display";
inline constexpr const char* Cache = "cache";
inline constexpr const char* Terminal = "terminal";
inline constexpr const char* CursorAutohide = "cursor-autohide";
inline constexpr const char* HardwareDecoding = "hwdec";
// How long before its display time mpv hands over a frame, to be rendered then: 0, since the
// render never waits for that time (MpvRenderContext.h).
inline constexpr const char* VideoTimingOffset = "video-timing-offset";
// The threads of the software renderer's scaler (zimg), which converts and scales each frame.
inline constexpr const char* ScalerThreads = "zimg-threads";

// Options that may change between files.
inline constexpr const char* VideoOutput = "vo";
inline constexpr const char* AudioOutput = "ao";

// Properties read or written while a file is open.
inline constexpr const char* Pause = "pause";
inline constexpr const char* Duration = "duration";
inline constexpr const char* TimePos = "time-pos";
inline constexpr const char* EofReached = "eof-reached";
inline constexpr const char* IdleActive = "idle-active";
inline constexpr const char* CurrentVideoOutput = "current-vo";
// The video track: "no" when the file has no picture.
inline constexpr const char* VideoTrack = "vid";
// Percent, 100 being the file's own level.
inline constexpr const char* Volume = "volume";
inline constexpr const char* CurrentHardwareDecoder = "hwdec-current";
inline constexpr const char* Mute = "mute";

// Tracks: the list of the open file's, the chosen sound and subtitle track ("no", "auto" or a
// number), and the languages the next load chooses by (comma-separated codes).
inline constexpr const char* TrackList = "track-list";
inline constexpr const char* AudioTrack = "aid";
inline constexpr const char* SubtitleTrack = "sid";
inline constexpr const char* AudioLanguages = "alang";
inline constexpr const char* SubtitleLanguages = "slang";
inline constexpr const char* Auto = "auto";
// Later mpv (0.37 on) chooses subtitles by more rules; with these a track the file marks as
// default shows whatever the sound's language, as 0.35 does. 0.35 has neither.
inline constexpr const char* SubtitlesWithMatchingAudio = "subs-with-matching-audio";
inline constexpr const char* SubtitlesFallback = "subs-fallback";
inline constexpr const char* FallbackToDefault = "default";
// The keys of a track-list entry, and the values of its type.
inline constexpr const char* TrackId = "id";
inline constexpr const char* TrackType = "type";
inline constexpr const char* TrackLanguage = "lang";
inline constexpr const char* TrackTitle = "title";
inline constexpr const char* TrackExternalFile = "external-filename";
inline constexpr const char* TrackSelected = "selected";
inline constexpr const char* AudioType = "audio";
inline constexpr const char* SubtitleType = "sub";

// Commands and their arguments.
inline constexpr const char* LoadFile = "loadfile";
inline constexpr const char* LoadReplace = "replace";
inline constexpr const char* Stop = "stop";
inline constexpr const char* Seek = "seek";
inline constexpr const char* SeekAbsoluteExact = "absolute+exact";
inline constexpr const char* PlaylistEntryId = "playlist_entry_id";
// Loads a subtitle file and shows it.
inline constexpr const char* SubtitleAdd = "sub-add";
inline constexpr const char* SubtitleAddSelect = "select";

// Values.
inline constexpr const char* Yes = "yes";
inline constexpr const char* No = "no";
inline constexpr const char* Zero = "0";
inline constexpr const char* NullOutput = "null";
// The video output that draws through the program's render context (MpvRenderContext.h).
inline constexpr const char* RenderApiOutput = "libmpv";
// The software renderer's pixel layouts: "bgr0" has blue at the lowest address. The fourth
// byte is left undefined.
inline constexpr const char* Bgr0 = "bgr0";
inline constexpr const char* ZeroRgb = "0rgb";
// Hardware decoding where mpv deems it safe, software decoding otherwise.
inline constexpr const char* AutoSafe = "auto-safe";

// Log messages at this level and above are kept to explain a failed open, and the words in them
// that tell a failed output from a broken file.
inline constexpr const char* LogLevel = "error";
inline constexpr const char* LogVideoOutputFailed = "video_out";
inline constexpr const char* LogVideoChainFailed = "video chain";
inline constexpr const char* LogAudioOutputFailed = "audio device";

} // namespace mpvname
