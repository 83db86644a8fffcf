#pragma once

// Every mpv option, property, command and value the media player uses, in one place.
namespace mpvname {

// Options set before mpv_initialize.
inline constexpr const char* Config = "config";
inline constexpr const char* LoadScripts = "load-scripts";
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

// Commands and their arguments.
inline constexpr const char* LoadFile = "loadfile";
inline constexpr const char* LoadReplace = "replace";
inline constexpr const char* Stop = "stop";
inline constexpr const char* Seek = "seek";
inline constexpr const char* SeekAbsoluteExact = "absolute+exact";
inline constexpr const char* PlaylistEntryId = "playlist_entry_id";

// Values.
inline constexpr const char* Yes = "yes";
inline constexpr const char* No = "no";
inline constexpr const char* NullOutput = "null";
// mpv's own order of video outputs, less those that cannot draw into a given window (sdl opens
// a window of its own when the others fail, as under Xvfb).
inline constexpr const char* EmbeddableVideoOutputs = "gpu,xv,x11";
// The gpu output's graphics interface. Its Vulkan contexts are left out: when one fails to
// start, mpv 0.35 closes file descriptor 0, which may by then be another part's (an X
// connection), and the next file brought the program down. Where there is no GPU that happens
// on every file.
inline constexpr const char* OpenGl = "opengl";

// Log messages at this level and above are kept to explain a failed open, and the words in them
// that tell a failed output from a broken file.
inline constexpr const char* LogLevel = "error";
inline constexpr const char* LogVideoOutputFailed = "video_out";
inline constexpr const char* LogVideoChainFailed = "video chain";
inline constexpr const char* LogAudioOutputFailed = "audio device";

} // namespace mpvname
