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
inline constexpr const char* GpuApi = "gpu-api";
inline constexpr const char* CursorAutohide = "cursor-autohide";
inline constexpr const char* GpuContext = "gpu-context";
inline constexpr const char* HardwareDecoding = "hwdec";

// Options that may change between files.
inline constexpr const char* VideoOutput = "vo";
inline constexpr const char* AudioOutput = "ao";
inline constexpr const char* WindowId = "wid";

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
inline constexpr const char* NullOutput = "null";
inline constexpr const char* GpuVideoOutput = "gpu";
// mpv's own order of video outputs, less those that cannot draw into a given window (sdl opens
// a window of its own when the others fail, as under Xvfb).
inline constexpr const char* EmbeddableVideoOutputs = "gpu,xv,x11";
// The same without the gpu output, where it would draw with a software renderer (mpv's own
// probing moves on to these then) or cannot start.
inline constexpr const char* CheaperVideoOutputs = "xv,x11";
// The gpu output's graphics interface and its one context that draws into an X window. The
// others are left out: they cannot draw into our window (wayland would open a window of its
// own on a Wayland session), and failing to start where there is no GPU, the Vulkan ones close
// file descriptor 0 (which may by then be an X connection: the next file brought the program
// down) and drm leaks a pipe each time.
inline constexpr const char* OpenGl = "opengl";
inline constexpr const char* X11Egl = "x11egl";
// Hardware decoding where mpv deems it safe, software decoding otherwise.
inline constexpr const char* AutoSafe = "auto-safe";

// Log messages at this level and above are kept to explain a failed open, and the words in them
// that tell a failed output from a broken file.
inline constexpr const char* LogLevel = "error";
inline constexpr const char* LogVideoOutputFailed = "video_out";
inline constexpr const char* LogVideoChainFailed = "video chain";
inline constexpr const char* LogAudioOutputFailed = "audio device";
// Trying the gpu output: its warning for a software renderer, and mpv's error when it cannot
// start.
inline constexpr const char* ProbeLogLevel = "warn";
inline constexpr const char* LogSoftwareRenderer = "Suspected software renderer";
inline constexpr const char* LogNoVideoOutput = "Error opening/initializing the VO window";

} // namespace mpvname
