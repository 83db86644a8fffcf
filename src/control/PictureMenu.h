#pragma once

#include <QList>
#include <QString>

class MediaPlayer;
class PlaybackOptions;

// One item of the picture's menu: a command, a submenu (its items in submenu), or a separator.
struct MenuItem {
    enum class Command {
        None,          // a submenu or a separator
        AudioTrack,    // plays the sound track of number `track`
        SubtitleTrack, // shows the subtitle track of number `track`; 0: none
        LoadSubtitles, // asks for a subtitle file
        StartOver,
        Resume, // the option to go on where files were left
        FullScreen,
    };
    QString text;
    Command command = Command::None;
    int track = 0;
    // The key that does the same, for the menu to show beside the text.
    QString shortcut;
    bool checkable = false;
    bool checked = false;
    QList<MenuItem> submenu;

    bool isSeparator() const { return command == Command::None && submenu.isEmpty(); }
    bool operator==(const MenuItem&) const = default;
};

// The picture's menu for what is open now, in order: "Звуковая дорожка" (the file's sound
// tracks, the playing one checked) when it has sound, "Субтитры" ("Без субтитров", the subtitle
// tracks, "Загрузить субтитры...") when it has a picture, "Начать сначала" when a file is open;
// then always the option "Продолжать с места остановки" and "Во весь экран", checked as they
// are.
QList<MenuItem> pictureMenu(const MediaPlayer& player, const PlaybackOptions& options,
                            bool fullScreen);
