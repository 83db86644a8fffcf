#include "control/Controller.h"

#include "common/Exception.h"
#include "control/ControlView.h"
#include "control/SliderRange.h"
#include "media/MediaPlayer.h"
#include "playlist/Playlist.h"

#include <QSignalBlocker>
#include <utility>

Controller::Controller(Playlist& playlist, MediaPlayer& player, SliderRange& slider,
                       ControlView& view, QObject* parent)
    : QObject(parent), state_{playlist, player, slider, view, options_, positionTimer_, memory_},
      volume_(player, memory_), choices_(state_), playback_(state_, choices_),
      editing_(state_, playback_), tracker_(state_, playback_) {
    positionTimer_.setInterval(100);
    connect(&positionTimer_, &QTimer::timeout, this, &Controller::tick);
    // Every change of the value seeks, the load steps' reset to 0 included; only the tick's own
    // writes are kept from it.
    connect(&slider, &SliderRange::valueChanged, this, &Controller::seek);
    positionTimer_.start();
}

Controller::~Controller() = default;

bool Controller::guarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const Exception& e) {
        state_.view.showError(e.message());
    } catch (const std::exception& e) {
        state_.view.showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool Controller::run(const std::function<void()>& command) {
    openPendingItem();
    const bool done = guarded(command);
    announceChange();
    return done;
}

namespace {
// Runs the step, then reports what was refused; a failure of the step carries the refusal too.
void reportingRefusals(const IncomingFiles& incoming, const std::function<void()>& step) {
    const QString refusal = incoming.refusalMessage();
    try {
        step();
    } catch (const Exception& e) {
        if (refusal.isEmpty())
            throw;
        throw FilesRefusedError(e.message() + QStringLiteral("\n\n") + refusal);
    }
    if (!refusal.isEmpty())
        throw FilesRefusedError(refusal);
}
} // namespace

void Controller::takeFiles(const IncomingFiles& incoming,
                           const std::function<void(const QStringList& movies)>& add) {
    QStringList movies;
    QStringList subtitles;
    for (const QString& file : incoming.files())
        (ChoiceCommands::isSubtitleFile(file) ? subtitles : movies).append(file);
    reportingRefusals(incoming, [&] {
        if (!movies.isEmpty() || subtitles.isEmpty())
            add(movies);
        if (!subtitles.isEmpty())
            choices_.addSubtitleFiles(subtitles);
    });
}

void Controller::openFiles(const IncomingFiles& incoming, bool play) {
    takeFiles(incoming, [&](const QStringList& movies) { editing_.openFiles(movies, play); });
}

void Controller::insertFiles(int row, const IncomingFiles& incoming) {
    takeFiles(incoming, [&](const QStringList& movies) { editing_.insertFiles(row, movies); });
}

void Controller::startOver() {
    if (state_.player.state() == PlayerState::NotReady)
        return;
    choices_.forgetPosition();
    seekTo(0);
}

QList<MenuItem> Controller::pictureMenu(bool fullScreen) const {
    return ::pictureMenu(state_.player, options_, fullScreen);
}

void Controller::setMemory(const PlaybackMemory& memory) {
    memory_ = memory;
    volume_.apply();
}

void Controller::tick() {
    guarded([this] {
        tracker_.tick();
        // Where the file is, for a kill to lose little of it; leaving a file notes it too.
        if (tracker_.tickCount() % 10 == 0)
            choices_.notePosition();
    });
    // Most ticks only move the thumb: the listeners are not woken ten times a second for it.
    if (followed() != announced_)
        announceChange();
}

Controller::Followed Controller::followed() const {
    return {state_.player.state(), state_.currentIndex, state_.player.fileName()};
}

void Controller::announceChange() {
    announced_ = followed();
    emit changed();
}

void Controller::setCurrentIndex(int index) {
    state_.currentIndex = index;
    announceChange();
}

void Controller::seek() {
    // The thumb goes where it was put before the wait for the media, not after it.
    state_.view.repaintSlider();
    openPendingItem();
    if (tracker_.seek())
        emit seeked(state_.player.position());
}

void Controller::seekTo(int ms) {
    {
        // The value may already be the target while the media is elsewhere: seek either way.
        const QSignalBlocker quiet(&state_.slider);
        state_.slider.setValue(ms);
    }
    state_.view.repaintSlider();
    seek();
}

bool Controller::willAdvance() const {
    return state_.listPlaying && options_.autoAdvance() &&
           state_.player.state() == PlayerState::Stopped && playback_.nextRow() >= 0;
}

void Controller::restoreCurrentItem() {
    openPending_ = playback_.restoreCurrentItem();
}

void Controller::openPendingItem() {
    if (std::exchange(openPending_, false)) {
        guarded([this] { playback_.openRestoredItem(); });
        announceChange();
    }
}
