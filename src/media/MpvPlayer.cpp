#include "media/MpvPlayer.h"

#include "common/Exception.h"
#include "media/LocalMediaFile.h"
#include "media/MpvLibrary.h"
#include "media/MpvNames.h"
#include "media/MpvTracks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mpv/client.h>
#include <QDeadlineTimer>
#include <QMetaObject>

namespace {

// Engine waits other than Open: a seek or a close that takes longer means the engine is stuck.
constexpr int kWaitTimeoutMs = 5000;
// While a render context exists, waits look for its queued work this often.
constexpr int kRenderWorkPollMs = 5;
// The software renderer's scaler threads. mpv's default, one for each core, splits every frame
// into as many slices, and waking them costs more than they save: 720p drawn in software on a
// 15-core machine took 1.86 CPU seconds per 10 s with it, 0.87 with two threads and 0.76 with
// one. Two still draw 2160p at 60 frames a second in time, where one drops frames.
constexpr const char* kScalerThreads = "2";

[[noreturn]] void notOpen() {
    throw MediaError(QStringLiteral("No MCI device open"));
}

int msFromSeconds(double seconds) {
    const double ms = std::round(seconds * 1000.0);
    if (!(ms > 0))
        return 0;
    if (ms >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(ms);
}

QString quotedName(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

void setOption(const MpvLibrary& mpv, mpv_handle* h, const char* name, const char* value) {
    const int rc = mpv.setOptionString(h, name, value);
    if (rc < 0)
        throw MediaError(QStringLiteral("The media engine refused %1=%2: %3")
                             .arg(QString::fromUtf8(name), QString::fromUtf8(value),
                                  QString::fromUtf8(mpv.errorString(rc))));
}

// Until a render context is made, video goes nowhere.
QByteArray initialVideoOutput(const MpvPlayerOptions& options) {
    return options.videoOutput.isEmpty() ? QByteArray(mpvname::NullOutput)
                                         : options.videoOutput.toUtf8();
}

} // namespace

void MpvPlayer::MpvDeleter::operator()(mpv_handle* handle) const {
    MpvLibrary::get().terminateDestroy(handle);
}

MpvPlayer::MpvPlayer(const MpvPlayerOptions& options, QObject* parent)
    : QObject(parent), options_(options), appliedVideoOutput_(initialVideoOutput(options)) {
    // Once the event loop runs: the window is on its way to the screen by then. Started here,
    // beside the window's construction, the engine's start made the window map twice as late
    // (median 99 against 48 ms, bench/startup.sh).
    QMetaObject::invokeMethod(this, &MpvPlayer::startEngineThread, Qt::QueuedConnection);
}

void MpvPlayer::startEngineThread() {
    if (starting_.valid() || mpv_ || !engineFailure_.isEmpty())
        return;
    starting_ =
        std::async(std::launch::async, [options = options_] { return startEngine(options); });
}

MpvPlayer::Handle MpvPlayer::startEngine(const MpvPlayerOptions& options) {
    const MpvLibrary& mpv = MpvLibrary::get();
    Handle handle(mpv.create());
    if (!handle)
        throw MediaError(
            QStringLiteral("The media engine could not start (is LC_NUMERIC other than \"C\"?)"));
    namespace n = mpvname;
    mpv_handle* h = handle.get();
    for (const char* name :
         {n::Config, n::LoadScripts, n::LoadStatsOverlay, n::LoadOsdConsole, n::LoadAutoProfiles,
          n::Ytdl, n::Osc, n::InputDefaultBindings, n::InputVoKeyboard, n::InputCursor,
          n::ForceWindow, n::AudioDisplay, n::Terminal, n::KeepOpenPause, n::CursorAutohide})
        setOption(mpv, h, name, n::No);
    // keep-open-pause=no: mpv pausing by itself at the end, late, could undo a Play that
    // already rewound. The end is read from eof-reached instead.
    for (const char* name : {n::Idle, n::KeepOpen, n::Pause, n::Cache})
        setOption(mpv, h, name, n::Yes);
    setOption(mpv, h, n::HardwareDecoding, n::AutoSafe);
    // Timing only: an mpv that no longer knows the option still plays.
    mpv.setOptionString(h, n::VideoTimingOffset, n::Zero);
    // Without zimg mpv does not know the option, and scales in one thread anyway.
    mpv.setOptionString(h, n::ScalerThreads, kScalerThreads);
    // Not there in every version: one that lacks them chooses as they say already.
    mpv.setOptionString(h, n::SubtitlesWithMatchingAudio, n::Yes);
    mpv.setOptionString(h, n::SubtitlesFallback, n::FallbackToDefault);
    setOption(mpv, h, n::VideoOutput, initialVideoOutput(options).constData());
    if (!options.audioOutput.isEmpty())
        setOption(mpv, h, n::AudioOutput, options.audioOutput.toUtf8().constData());
    if (const int rc = mpv.initialize(h); rc < 0)
        throw MediaError(QStringLiteral("The media engine could not start: %1")
                             .arg(QString::fromUtf8(mpv.errorString(rc))));
    return handle;
}

mpv_handle* MpvPlayer::engine() {
    if (mpv_)
        return mpv_.get();
    if (!engineFailure_.isEmpty())
        throw MediaError(engineFailure_);
    startEngineThread();
    try {
        mpv_ = starting_.get();
    } catch (const MediaError& e) {
        engineFailure_ = e.message();
        throw;
    }
    lib_ = &MpvLibrary::get();
    lib_->requestLogMessages(mpv_.get(), mpvname::LogLevel);
    lib_->setWakeupCallback(mpv_.get(), &MpvPlayer::onWakeup, this);
    applyVolume();
    applyMute();
    return mpv_.get();
}

MpvPlayer::~MpvPlayer() {
    // No callback may run once this object is gone; mpv holds its lock while calling one. An
    // engine still starting is waited for, and goes with starting_.
    if (mpv_)
        lib_->setWakeupCallback(mpv_.get(), nullptr, nullptr);
    // Before the engine, and with the target told while it can still make its context current.
    if (renderContext_ && target_)
        target_->setRenderContext(nullptr);
    renderContext_.reset();
}

// --- events ---------------------------------------------------------------------------------

void MpvPlayer::onWakeup(void* self) {
    auto* player = static_cast<MpvPlayer*>(self);
    // One queued drain at a time is enough: it takes every event there is.
    if (!player->pumpQueued_.exchange(true))
        QMetaObject::invokeMethod(
            player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
}

void MpvPlayer::drainEvents() {
    pumpQueued_ = false;
    for (;;) {
        const mpv_event* event = lib_->waitEvent(mpv_.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* data = static_cast<const mpv_event_start_file*>(event.data);
        load_.started = data->playlist_entry_id == load_.id;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // FILE_LOADED names no entry: it belongs to the one started last.
        if (load_.started)
            load_.loaded = true;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        ++restarts_;
        if (load_.loaded)
            load_.restarted = true;
        break;
    case MPV_EVENT_END_FILE: {
        const auto* data = static_cast<const mpv_event_end_file*>(event.data);
        if (data->playlist_entry_id == load_.id) {
            load_.ended = true;
            load_.endReason = data->reason;
            load_.endError = data->error;
        }
        if (data->playlist_entry_id == entryId_)
            entryEnded_ = true;
        break;
    }
    case MPV_EVENT_LOG_MESSAGE:
        if (load_.id >= 0) {
            const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
            load_.log << QString::fromUtf8(msg->text).trimmed();
        }
        break;
    default:
        break;
    }
}

bool MpvPlayer::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        if (done())
            return true;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        if (!renderContext_) {
            handleEvent(*lib_->waitEvent(mpv_.get(), double(left) / 1000.0));
            continue;
        }
        // mpv may be waiting for this thread to do the render context's work.
        const qint64 slice = std::min<qint64>(left, kRenderWorkPollMs);
        handleEvent(*lib_->waitEvent(mpv_.get(), double(slice) / 1000.0));
        renderContext_->doQueuedWork();
    }
}

QString MpvPlayer::stringProperty(const char* name) const {
    if (!mpv_)
        return {};
    char* value = lib_->getPropertyString(mpv_.get(), name);
    const QString text = QString::fromUtf8(value);
    lib_->free(value);
    return text;
}

QString MpvPlayer::videoOutput() const {
    return stringProperty(mpvname::CurrentVideoOutput);
}

QString MpvPlayer::hardwareDecoder() const {
    return stringProperty(mpvname::CurrentHardwareDecoder);
}

// --- video output ---------------------------------------------------------------------------

void MpvPlayer::setVideoOutput(const QByteArray& output) {
    // Replaces mpv's video output before the call returns, the file staying open.
    lib_->setPropertyString(mpv_.get(), mpvname::VideoOutput, output.constData());
    appliedVideoOutput_ = output;
}

void MpvPlayer::applyVideoOutput() {
    QByteArray output = options_.videoOutput.toUtf8();
    if (output.isEmpty())
        output = renderContext_ ? mpvname::RenderApiOutput : mpvname::NullOutput;
    if (output != appliedVideoOutput_)
        setVideoOutput(output);
}

void MpvPlayer::prepareRenderContext() {
    if (renderContext_ || !target_ || !options_.videoOutput.isEmpty() || !renderFailure_.isEmpty())
        return;
    // OpenGL where the target offers it, else (or when mpv refuses it) the software renderer.
    for (bool refused = false;;) {
        const VideoRendering rendering = target_->prepareRendering();
        try {
            renderContext_ = std::make_unique<MpvRenderContext>(mpv_.get(), rendering);
            break;
        } catch (const MediaError& e) {
            if (rendering.api != RenderApi::OpenGl || refused) {
                renderFailure_ = e.message();
                return;
            }
            target_->refuseOpenGl(e.message());
            refused = true;
        }
    }
    target_->setRenderContext(renderContext_.get());
}

void MpvPlayer::dropRenderContext() {
    if (!renderContext_)
        return;
    // The output lets go of the context first, the file staying open.
    if (mpv_ && appliedVideoOutput_ == mpvname::RenderApiOutput)
        setVideoOutput(mpvname::NullOutput);
    if (target_) {
        target_->setPictureShown(false);
        target_->setRenderContext(nullptr);
    }
    renderContext_.reset();
}

void MpvPlayer::setVideoTarget(VideoTarget* target) {
    if (target == target_)
        return;
    // Taking the target away cannot wait: its owner may destroy it next. A new one is first
    // used by the next Open.
    dropRenderContext();
    target_ = target;
    renderFailure_.clear();
}

void MpvPlayer::showPicture(bool shown) {
    if (target_ && renderContext_)
        target_->setPictureShown(shown);
}

// --- opening and closing --------------------------------------------------------------------

void MpvPlayer::requireOpen() const {
    if (!open_)
        notOpen();
}

void MpvPlayer::open() {
    close();
    const QString name = fileName();
    const QString quoted = quotedName(name);
    const LocalMediaFile file(name);
    if (const QString problem = file.problem(); !problem.isEmpty()) {
        // Nothing is open now, and nothing of the closed file stays on screen.
        if (holdsClosedFile_)
            dropFile();
        throw MediaError(problem);
    }

    mpv_handle* h = engine();
    prepareRenderContext();
    applyVideoOutput();
    // pause carries over from the last file, and so does a choice of tracks.
    setPaused(true);
    MpvTracks(*lib_, h).choose(preference_);
    drainEvents();
    load_ = Load{};
    const QByteArray engineName = file.engineName();
    // Replacing the closed file keeps the video output.
    const char* args[] = {mpvname::LoadFile, engineName.constData(), mpvname::LoadReplace, nullptr};
    mpv_node result{};
    if (const int rc = lib_->commandRet(h, args, &result); rc < 0) {
        const QString message = QStringLiteral("The file %1 cannot be opened: %2")
                                    .arg(quoted, QString::fromUtf8(lib_->errorString(rc)));
        dropFile();
        throw MediaError(message);
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            const mpv_node& value = result.u.list->values[i];
            if (qstrcmp(result.u.list->keys[i], mpvname::PlaylistEntryId) == 0 &&
                value.format == MPV_FORMAT_INT64)
                load_.id = value.u.int64;
        }
    }
    lib_->freeNodeContents(&result);
    holdsClosedFile_ = false;

    const bool answered =
        waitUntil([this] { return load_.restarted || load_.ended; }, options_.openTimeoutMs);
    if (!answered || load_.ended) {
        // mpv hands out log messages only once its event queue is empty: those that explain the
        // end are still waiting behind it.
        drainEvents();
        const QString message =
            answered ? loadFailure(quoted)
                     : QStringLiteral("The file %1 did not open within %2 seconds; gave up")
                           .arg(quoted)
                           .arg(options_.openTimeoutMs / 1000.0);
        dropFile();
        throw MediaError(message);
    }
    // Log messages come once the queue is empty; a video output that failed may have left the
    // sound playing.
    drainEvents();
    if (const QString failure = pictureFailure(quoted); !failure.isEmpty()) {
        dropFile();
        throw MediaError(failure);
    }
    open_ = true;
    entryId_ = load_.id;
    entryEnded_ = false;
    heldPosition_.reset();
    openedName_ = name;
    mode_ = PlayerState::Stopped;
    load_ = Load{};
    showPicture(hasVideo());
}

QString MpvPlayer::loadFailure(const QString& quoted) const {
    if (load_.endReason == MPV_END_FILE_REASON_REDIRECT)
        return QStringLiteral("The file %1 is a playlist, not a media file").arg(quoted);
    // The file may be fine: what is missing is a way to show or sound it. mpv 0.35 ends even a
    // file with sound when the video output fails, with a generic error.
    if (const QString failure = pictureFailure(quoted); !failure.isEmpty())
        return failure;
    const QString log = load_.log.join(QLatin1Char('\n'));
    if (log.contains(QLatin1String(mpvname::LogAudioOutputFailed)))
        return QStringLiteral("The audio output could not start, so %1 cannot be played")
            .arg(quoted);
    switch (load_.endError) {
    case MPV_ERROR_UNKNOWN_FORMAT:
        return QStringLiteral("The file %1 cannot be played: Unrecognized file format").arg(quoted);
    case MPV_ERROR_NOTHING_TO_PLAY:
        return QStringLiteral("The file %1 has no sound or picture that can be played").arg(quoted);
    default: {
        // The file may have changed since it was checked.
        if (const QString problem = LocalMediaFile(fileName()).problem(); !problem.isEmpty())
            return problem;
        QString reason = QString::fromUtf8(lib_->errorString(load_.endError));
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        return QStringLiteral("The file %1 cannot be played: %2").arg(quoted, reason);
    }
    }
}

QString MpvPlayer::pictureFailure(const QString& quoted) const {
    const QString log = load_.log.join(QLatin1Char('\n'));
    if (log.contains(QLatin1String(mpvname::LogVideoOutputFailed)) ||
        log.contains(QLatin1String(mpvname::LogVideoChainFailed)))
        return QStringLiteral("The video output could not start, so %1 cannot be shown")
            .arg(quoted);
    // Without a render context the picture went nowhere: only sound may play then.
    if (!renderFailure_.isEmpty() && !load_.ended && hasVideoTrack())
        return QStringLiteral("The video output could not start, so %1 cannot be shown (%2)")
            .arg(quoted, renderFailure_);
    return {};
}

void MpvPlayer::dropFile() {
    // stop also drops whatever a playlist would have queued after the file. mpv is idle then,
    // and lets its video output go. A load stopped before it started never ends: mpv is idle at
    // once.
    const char* args[] = {mpvname::Stop, nullptr};
    lib_->command(mpv_.get(), args);
    waitUntil(
        [this] {
            int idle = 0;
            return load_.ended || (lib_->getProperty(mpv_.get(), mpvname::IdleActive,
                                                     MPV_FORMAT_FLAG, &idle) >= 0 &&
                                   idle);
        },
        kWaitTimeoutMs);
    load_ = Load{};
    holdsClosedFile_ = false;
    showPicture(false);
}

void MpvPlayer::close() {
    if (!open_)
        return;
    open_ = false;
    mode_ = PlayerState::NotReady;
    heldPosition_.reset();
    entryId_ = -1;
    entryEnded_ = false;
    // The engine keeps the file, paused on its picture, until the next Open replaces it in
    // place: stopping it would take the video output down, and making that again for the next
    // file was most of the wait between files (and leaked a pipe where there is no GPU).
    setPaused(true);
    holdsClosedFile_ = true;
}

// --- playing --------------------------------------------------------------------------------

void MpvPlayer::setPaused(bool paused) {
    if (!paused)
        heldPosition_.reset();
    int flag = paused ? 1 : 0;
    lib_->setProperty(mpv_.get(), mpvname::Pause, MPV_FORMAT_FLAG, &flag);
}

bool MpvPlayer::atEnd() const {
    int flag = 0;
    return lib_->getProperty(mpv_.get(), mpvname::EofReached, MPV_FORMAT_FLAG, &flag) >= 0 &&
           flag != 0;
}

void MpvPlayer::play() {
    requireOpen();
    if (position() == lengthOrZero()) {
        try {
            seekTo(0);
        } catch (const MediaError&) {
            // Play does not report refusals; it plays from wherever mpv is.
        }
    }
    setPaused(false);
    mode_ = PlayerState::Playing;
}

void MpvPlayer::stop() {
    requireOpen();
    setPaused(true);
    mode_ = PlayerState::Stopped;
}

void MpvPlayer::togglePause() {
    requireOpen();
    const PlayerState mode = state();
    if (mode == PlayerState::Playing) {
        setPaused(true);
        mode_ = PlayerState::Paused;
    } else if (mode == PlayerState::Paused) {
        resume();
    }
}

void MpvPlayer::pause() {
    requireOpen();
    // Stopped and paused differ only in what play and resume do next: mpv is paused in both.
    setPaused(true);
    mode_ = PlayerState::Paused;
}

void MpvPlayer::resume() {
    requireOpen();
    // At the end there is nothing to continue: play from the start instead.
    if (mode_ == PlayerState::Paused && position() < lengthOrZero()) {
        setPaused(false);
        mode_ = PlayerState::Playing;
        return;
    }
    play();
}

// --- position -------------------------------------------------------------------------------

int MpvPlayer::lengthOrZero() const {
    double seconds = 0;
    if (lib_->getProperty(mpv_.get(), mpvname::Duration, MPV_FORMAT_DOUBLE, &seconds) < 0)
        return 0;
    return msFromSeconds(seconds);
}

int MpvPlayer::length() const {
    requireOpen();
    return lengthOrZero();
}

int MpvPlayer::position() const {
    if (!open_)
        return 0;
    if (heldPosition_)
        return *heldPosition_;
    const int length = lengthOrZero();
    // mpv stops on the last frame, short of the duration: the end is the length.
    if (atEnd())
        return length;
    double seconds = 0;
    if (lib_->getProperty(mpv_.get(), mpvname::TimePos, MPV_FORMAT_DOUBLE, &seconds) < 0)
        return 0;
    return std::min(msFromSeconds(seconds), length);
}

void MpvPlayer::seekTo(int ms) {
    heldPosition_.reset();
    drainEvents();
    const quint64 before = restarts_;
    const QByteArray seconds = QByteArray::number(double(ms) / 1000.0, 'f', 3);
    const char* args[] = {mpvname::Seek, seconds.constData(), mpvname::SeekAbsoluteExact, nullptr};
    if (const int rc = lib_->command(mpv_.get(), args); rc < 0)
        throw MediaError(
            QStringLiteral("Cannot move to %1 ms in %2: %3")
                .arg(ms)
                .arg(quotedName(openedName_), QString::fromUtf8(lib_->errorString(rc))));
    if (!waitUntil([&] { return restarts_ != before || entryEnded_; }, kWaitTimeoutMs))
        throw MediaError(QStringLiteral("Moving to %1 ms in %2 took too long")
                             .arg(ms)
                             .arg(quotedName(openedName_)));
    // Until playback goes on, the position is where it was put. mpv's own may differ: a seek to
    // the length shows the last frame, short of it and not at eof; and an audio position
    // counts back what the audio output holds.
    heldPosition_ = ms;
}

void MpvPlayer::setPosition(int ms) {
    requireOpen();
    // Also when stopped: at the end of a file mpv is not paused, and a seek would play on.
    setPaused(true);
    if (mode_ != PlayerState::Paused)
        mode_ = PlayerState::Stopped;
    seekTo(std::clamp(ms, 0, lengthOrZero()));
}

PlayerState MpvPlayer::state() const {
    if (!open_)
        return PlayerState::NotReady;
    if (mode_ == PlayerState::Playing && (entryEnded_ || atEnd()))
        mode_ = PlayerState::Stopped;
    return mode_;
}

bool MpvPlayer::hasVideoTrack() const {
    const QString track = stringProperty(mpvname::VideoTrack);
    return !track.isEmpty() && track != QLatin1String(mpvname::No);
}

bool MpvPlayer::hasVideo() const {
    return open_ && hasVideoTrack();
}

void MpvPlayer::setVolume(double volume) {
    if (std::isnan(volume))
        return;
    volume_ = std::clamp(volume, 0.0, 1.0);
    applyVolume();
}

void MpvPlayer::applyVolume() {
    // Before the engine runs the level waits for it.
    if (!mpv_)
        return;
    double percent = volume_ * 100.0;
    lib_->setProperty(mpv_.get(), mpvname::Volume, MPV_FORMAT_DOUBLE, &percent);
}

double MpvPlayer::volume() const {
    return volume_;
}

void MpvPlayer::setMuted(bool muted) {
    muted_ = muted;
    applyMute();
}

void MpvPlayer::applyMute() {
    if (!mpv_)
        return;
    int flag = muted_ ? 1 : 0;
    lib_->setProperty(mpv_.get(), mpvname::Mute, MPV_FORMAT_FLAG, &flag);
}

// --- tracks ---------------------------------------------------------------------------------

MediaTracks MpvPlayer::tracks() const {
    if (!open_)
        return {};
    return MpvTracks(*lib_, mpv_.get()).list();
}

void MpvPlayer::selectAudioTrack(int id) {
    requireOpen();
    MpvTracks(*lib_, mpv_.get()).selectAudio(id, openedName_);
}

void MpvPlayer::selectSubtitleTrack(int id) {
    requireOpen();
    MpvTracks(*lib_, mpv_.get()).selectSubtitles(id, openedName_);
}

void MpvPlayer::addSubtitleFile(const QString& path) {
    requireOpen();
    MpvTracks(*lib_, mpv_.get()).addSubtitleFile(path);
}
