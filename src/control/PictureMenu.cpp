/*
 * Builds the menu afresh on each call from the player's state and tracks, the resume option and
 * the full-screen flag. The helpers shape single items, and pictureMenu() orders them: what needs
 * an open file first, then the two checks that are there even with nothing open. The result is
 * plain data and does not follow later changes, so it has to be built again to show them.
 */
#include "control/PictureMenu.h"

#include "control/PlaybackOptions.h"
#include "control/TrackNames.h"
#include "media/MediaPlayer.h"

#include <algorithm>

namespace {

MenuItem action(const QString& text, MenuItem::Command command, int track = 0) {
    MenuItem item;
    item.text = text;
    item.command = command;
    item.track = track;
    return item;
}

MenuItem check(const QString& text, MenuItem::Command command, bool checked, int track = 0) {
    MenuItem item = action(text, command, track);
    item.checkable = true;
    item.checked = checked;
    return item;
}

MenuItem submenu(const QString& text, QList<MenuItem> items) {
    MenuItem item;
    item.text = text;
    item.submenu = std::move(items);
    return item;
}

} // namespace

QList<MenuItem> pictureMenu(const MediaPlayer& player, const PlaybackOptions& options,
                            bool fullScreen) {
    using Command = MenuItem::Command;
    QList<MenuItem> menu;
    if (player.state() != PlayerState::NotReady) {
        const MediaTracks tracks = player.tracks();
        QList<MenuItem> audio;
        QList<MenuItem> subtitles;
        for (const MediaTrack& track : tracks) {
            // Every track that is not audio lands among the subtitles, so another kind would need
            // a branch of its own.
            const bool isAudio = track.kind == MediaTrack::Kind::Audio;
            (isAudio ? audio : subtitles)
                .append(check(TrackNames::track(track),
                              isAudio ? Command::AudioTrack : Command::SubtitleTrack,
                              track.selected, track.id));
        }
        // A submenu without items would count as a separator, see isSeparator().
        if (!audio.isEmpty())
            menu.append(submenu(QStringLiteral("Звуковая дорожка"), audio));
        if (player.hasVideo()) {
            // Worked out before the entry for no subtitles joins the list; with no subtitle tracks
            // at all it is true, so that entry is checked.
            const bool none = std::none_of(subtitles.cbegin(), subtitles.cend(),
                                           [](const MenuItem& item) { return item.checked; });
            subtitles.prepend(check(QStringLiteral("Без субтитров"), Command::SubtitleTrack, none));
            subtitles.append(MenuItem{});
            subtitles.append(
                action(QStringLiteral("Загрузить субтитры..."), Command::LoadSubtitles));
            menu.append(submenu(QStringLiteral("Субтитры"), subtitles));
        }
        // With neither submenu above it, the separator would open the menu.
        if (!menu.isEmpty())
            menu.append(MenuItem{});
        MenuItem startOver = action(QStringLiteral("Начать сначала"), Command::StartOver);
        startOver.shortcut = QStringLiteral("Home");
        menu.append(startOver);
    }
    menu.append(
        check(QStringLiteral("Продолжать с места остановки"), Command::Resume, options.resume()));
    MenuItem full = check(QStringLiteral("Во весь экран"), Command::FullScreen, fullScreen);
    full.shortcut = QStringLiteral("F11");
    menu.append(full);
    return menu;
}
