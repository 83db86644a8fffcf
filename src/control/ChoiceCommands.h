#pragma once

#include <QString>
#include <QStringList>

struct PlaybackState;

// The picture's choices for the open file: its sound track, its subtitles (a track of its own,
// none, or a subtitle file), and starting it again. Each choice is kept in the memory for the
// file, and its language (or no subtitles) is preferred for the files opened after it. The
// memory also keeps where each file was left: noted as it plays, and recalled with its choices
// when it is opened again.
class ChoiceCommands {
public:
    // Shorter files always open at their start.
    static constexpr int kMinResumeLengthMs = 60000;

    explicit ChoiceCommands(PlaybackState& state) : s_(state) {}

    // Plays the open file's sound track of that number.
    void selectAudioTrack(int id);
    // Shows the open file's subtitle track of that number; 0 shows none.
    void selectSubtitleTrack(int id);
    // Loads the subtitle files for the open file, the last one shown; a file loaded already is
    // shown again rather than loaded twice. Raises MediaError when no file is open.
    void addSubtitleFiles(const QStringList& paths);
    // The open file is no longer left anywhere: it opens at its start next time.
    void forgetPosition();

    // Notes where the open file is now, when the option to go on from there is on: a file at
    // its end, or shorter than kMinResumeLengthMs, is left nowhere.
    void notePosition();
    // Once the load steps have opened a file: its own choices of tracks, and with the option on
    // the place it was left, where the slider then stands.
    void recall();

    // The names of the subtitle files the program takes ("*.srt", ...), and whether a path is one.
    static const QStringList& subtitlePatterns();
    static bool isSubtitleFile(const QString& path);

private:
    void keepChoice(bool audio, int id);

    PlaybackState& s_;
};
