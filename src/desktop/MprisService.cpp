/*
 * Answers reads from the controller's present state, turns writes and commands into controller
 * calls, and tells clients what changed. Signals from the controller, loop option, playlist and
 * volume all lead to announceChanges, which compares playerProperties() with announced_, the
 * values sent last. The resulting propertiesChanged goes out as a D-Bus PropertiesChanged message
 * only once publish() has succeeded. setVolume and announceSeek use announced_ too, so code that
 * sends a changed value must also record it there.
 */
#include "desktop/MprisService.h"

#include "control/Controller.h"
#include "control/PlaybackOptions.h"
#include "desktop/DesktopEntry.h"
#include "desktop/MprisPlayerAdaptor.h"
#include "desktop/MprisRootAdaptor.h"
#include "media/MediaPlayer.h"
#include "playlist/Playlist.h"

#include <cmath>
#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace {

// The player counts milliseconds, MPRIS microseconds. The 64-bit type matters: three hours are
// 10,800,000,000 us, more than an int holds.
constexpr qlonglong kUsPerMs = 1000;

const QString kMetadata = QStringLiteral("Metadata");
const QString kTrackIdKey = QStringLiteral("mpris:trackid");
const QString kPlaylistLoop = QStringLiteral("Playlist");
const QString kNoLoop = QStringLiteral("None");

QDBusObjectPath trackPath(quint64 id) {
    return QDBusObjectPath(QStringLiteral("/org/tarnwick/Tarnwick/Track/%1").arg(id));
}

} // namespace

MprisService::MprisService(Controller& controller, WindowActions window, QObject* parent)
    : QObject(parent), controller_(controller), window_(std::move(window)),
      trackIds_(controller.playlist()) {
    // Owned by this object, as QtDBus expects of adaptors.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // Taken before the connections, so the first signal is compared with the state at start and
    // not with an empty map.
    announced_ = playerProperties();
    connect(&controller, &Controller::changed, this, &MprisService::announceChanges);
    connect(&controller, &Controller::seeked, this, &MprisService::announceSeek);
    connect(&controller.options(), &PlaybackOptions::loopChanged, this,
            &MprisService::announceChanges);
    connect(&controller.playlist(), &Playlist::itemsChanged, this, &MprisService::announceChanges);
    connect(&controller.volume(), &VolumeControl::changed, this, &MprisService::announceChanges);
}

MprisService::~MprisService() {
    // bus_ is set only when publish() succeeded, so there is nothing to take back otherwise.
    if (bus_) {
        bus_->unregisterService(serviceName_);
        bus_->unregisterObject(QLatin1String(kObjectPath));
    }
}

bool MprisService::publish(QDBusConnection bus) {
    // The object goes up before the name, so a client that sees the name appear finds the object
    // already there.
    if (!bus.isConnected() ||
        !bus.registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    QString name = QLatin1String(kServiceName);
    if (!bus.registerService(name)) {
        // Another copy holds the name: further instances add their process id.
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            // The object was registered above, so a refused name has to take it down again.
            bus.unregisterObject(QLatin1String(kObjectPath));
            return false;
        }
    }
    serviceName_ = name;
    bus_ = bus;
    // Connected after bus_ is set, because the lambda dereferences it.
    connect(this, &MprisService::propertiesChanged, this,
            [this](const QString& interface, const QVariantMap& changed) {
                // QtDBus does not send PropertiesChanged for adaptor properties by itself, so the
                // message is built by hand.
                QDBusMessage signal = QDBusMessage::createSignal(
                    QLatin1String(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"));
                // The last argument lists properties that changed without a value being given;
                // here each one carries its value, so it is empty.
                signal << interface << changed << QStringList();
                bus_->send(signal);
            });
    return true;
}

// --- org.mpris.MediaPlayer2 -----------------------------------------------------------------

QString MprisService::identity() {
    return QStringLiteral("Tarnwick");
}

QString MprisService::desktopEntry() {
    return QLatin1String(desktopentry::Id);
}

QStringList MprisService::supportedUriSchemes() {
    return {QStringLiteral("file")};
}

QStringList MprisService::supportedMimeTypes() {
    // Skipping empty parts keeps a closing semicolon from adding an empty type: "a;b;" gives two
    // entries.
    return QString::fromLatin1(desktopentry::MimeTypes).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void MprisService::raise() {
    // Calling an empty std::function throws, and canRaise() being false does not stop a client
    // from asking.
    if (window_.raise)
        window_.raise();
}

void MprisService::quit() {
    if (window_.quit)
        window_.quit();
}

// --- org.mpris.MediaPlayer2.Player: reads ---------------------------------------------------

int MprisService::currentRow() const {
    const int row = controller_.loadedRow();
    // The upper bound matters as well: currentTrack() uses the row as an index into trackIds_.
    if (controller_.player().state() == PlayerState::NotReady || row < 0 ||
        row >= controller_.playlist().count())
        return -1;
    return row;
}

std::optional<QDBusObjectPath> MprisService::currentTrack() const {
    const int row = currentRow();
    if (row < 0)
        return std::nullopt;
    return trackPath(trackIds_.at(row));
}

QString MprisService::playbackStatus() const {
    switch (controller_.player().state()) {
    case PlayerState::Playing:
        return QStringLiteral("Playing");
    case PlayerState::Paused:
        return QStringLiteral("Paused");
    // Every state but Playing and Paused lands here, NotReady included.
    default:
        return QStringLiteral("Stopped");
    }
}

QString MprisService::loopStatus() const {
    return controller_.options().loop() ? kPlaylistLoop : kNoLoop;
}

QVariantMap MprisService::metadata() const {
    const std::optional<QDBusObjectPath> track = currentTrack();
    if (!track)
        return {};
    const MediaPlayer& player = controller_.player();
    // The player's file name may be relative, while the URL below needs an absolute path.
    const QFileInfo file(player.fileName());
    // The length is widened before the multiplication, not after. The encoded URL is pure ASCII
    // ("a b.mkv" becomes "a%20b.mkv"), so fromLatin1 loses nothing.
    return {{kTrackIdKey, QVariant::fromValue(*track)},
            {QStringLiteral("mpris:length"), qlonglong(player.length()) * kUsPerMs},
            {QStringLiteral("xesam:url"),
             QString::fromLatin1(QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded())},
            {QStringLiteral("xesam:title"), file.fileName()}};
}

double MprisService::volume() const {
    // What is heard, as the window shows it: 0 while muted.
    return controller_.volume().heard();
}

qlonglong MprisService::position() const {
    return qlonglong(controller_.player().position()) * kUsPerMs;
}

bool MprisService::canGoNext() const {
    return controller_.hasNext();
}

bool MprisService::canGoPrevious() const {
    return controller_.hasPrevious();
}

bool MprisService::canPlay() const {
    // Depends on the list alone: a file that is open while the list is empty does not count.
    return controller_.playlist().count() > 0;
}

bool MprisService::canPause() const {
    // The second half covers a file that is open while the list is empty.
    return canPlay() || controller_.player().state() != PlayerState::NotReady;
}

bool MprisService::canSeek() const {
    const MediaPlayer& player = controller_.player();
    return player.state() != PlayerState::NotReady && player.length() > 0;
}

// The position is left out, since it moves all the time during playback: clients read it when they
// need it and hear of jumps through seeked. A property added here is compared and announced
// without further code, provided one of the connected signals fires when it changes.
QVariantMap MprisService::playerProperties() const {
    return {{QStringLiteral("PlaybackStatus"), playbackStatus()},
            {QStringLiteral("LoopStatus"), loopStatus()},
            {QStringLiteral("Rate"), 1.0},
            {QStringLiteral("MinimumRate"), 1.0},
            {QStringLiteral("MaximumRate"), 1.0},
            {kMetadata, metadata()},
            {QStringLiteral("Volume"), volume()},
            {QStringLiteral("CanGoNext"), canGoNext()},
            {QStringLiteral("CanGoPrevious"), canGoPrevious()},
            {QStringLiteral("CanPlay"), canPlay()},
            {QStringLiteral("CanPause"), canPause()},
            {QStringLiteral("CanSeek"), canSeek()}};
}

// --- writes ---------------------------------------------------------------------------------

void MprisService::setLoopStatus(const QString& status) {
    if (status == kPlaylistLoop || status == kNoLoop) {
        // Nothing is emitted here: loopChanged leads to announceChanges.
        controller_.options().setLoop(status == kPlaylistLoop);
        return;
    }
    // "Track" and anything else: no such mode here. A client that took its value for granted
    // hears the real one.
    emit propertiesChanged(QLatin1String(kPlayerInterface),
                           {{QStringLiteral("LoopStatus"), loopStatus()}});
}

void MprisService::setRate(double rate) {
    // MPRIS's way to pause; any other rate is not one this player has.
    if (rate == 0.0) {
        pause();
        return;
    }
    // The rate is 1.0 at all times, so announceChanges would never see a difference. A client that
    // set 2.0 is told 1.0 directly.
    emit propertiesChanged(QLatin1String(kPlayerInterface), {{QStringLiteral("Rate"), 1.0}});
}

void MprisService::setVolume(double volume) {
    // NaN has to be caught first: std::max(NaN, 0.0) compares false and would return the NaN.
    if (!std::isnan(volume))
        controller_.volume().setLevel(std::max(volume, 0.0));
    // Limited to what the player takes; announced either way.
    const double now = this->volume();
    // Recorded so that the next announceChanges does not send the same volume again. The direct
    // signal is still needed, because a refused value may leave the volume as it was and so show
    // no difference.
    announced_.insert(QStringLiteral("Volume"), now);
    emit propertiesChanged(QLatin1String(kPlayerInterface), {{QStringLiteral("Volume"), now}});
}

// --- commands -------------------------------------------------------------------------------

void MprisService::run(const std::function<void()>& command) {
    controller_.run(command);
}

void MprisService::play() {
    // A Play that arrives during playback is dropped before it reaches the controller.
    if (canPlay() && controller_.player().state() != PlayerState::Playing)
        run([this] { controller_.play(); });
}

void MprisService::pause() {
    // The window's pause toggles: paused, it would play again.
    const PlayerState state = controller_.player().state();
    // A player that is neither playing nor paused still gets the pause while isListPlaying()
    // holds.
    if (state == PlayerState::Paused ||
        (state != PlayerState::Playing && !controller_.isListPlaying()))
        return;
    run([this] { controller_.pause(); });
}

void MprisService::playPause() {
    if (canPause())
        run([this] { controller_.togglePlayback(); });
}

void MprisService::stop() {
    const PlayerState state = controller_.player().state();
    if (state == PlayerState::Playing || state == PlayerState::Paused ||
        controller_.isListPlaying())
        run([this] { controller_.stop(); });
}

void MprisService::next() {
    if (canGoNext())
        run([this] { controller_.next(); });
}

void MprisService::previous() {
    if (canGoPrevious())
        run([this] { controller_.previous(); });
}

void MprisService::seek(qlonglong offsetUs) {
    if (!canSeek())
        return;
    // With a length of 100 s and a position of 90 s, an offset of +15 s exceeds the remaining 10 s
    // and goes to the next file, while -95 s is below -90 s and goes to 0.
    const qlonglong length = qlonglong(controller_.player().length()) * kUsPerMs;
    const qlonglong at = position();
    // Compared as differences: an offset near the ends of its range cannot overflow.
    if (offsetUs > length - at) {
        next();
        return;
    }
    // The target ends up between 0 and the length. The division below drops parts of a
    // millisecond: 1999 us becomes 1 ms.
    const qlonglong target = offsetUs < -at ? 0 : at + offsetUs;
    run([this, ms = int(target / kUsPerMs)] { controller_.seekTo(ms); });
}

void MprisService::setPosition(const QDBusObjectPath& track, qlonglong positionUs) {
    // A position outside the file is ignored, not limited as in seek(). The track check drops a
    // request meant for a file that has since been replaced. With no current track the comparison
    // is always unequal, so a file outside the list can be moved by seek() but not from here.
    if (!canSeek() || currentTrack() != track || positionUs < 0 ||
        positionUs > qlonglong(controller_.player().length()) * kUsPerMs)
        return;
    run([this, ms = int(positionUs / kUsPerMs)] { controller_.seekTo(ms); });
}

QString MprisService::localFileOf(const QString& uri) {
    // Strict mode makes malformed URIs invalid where the default would repair them.
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") ||
        !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return {};
    // Percent codes are resolved here, so "%20" is looked up on disk as a space.
    const QFileInfo file(url.path(QUrl::FullyDecoded));
    // isFile() turns away folders as well as missing paths.
    if (!file.isAbsolute() || !file.isFile())
        return {};
    return file.absoluteFilePath();
}

void MprisService::refuseCall(const QString& message) {
    // A direct call from C++ has no D-Bus message to answer.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, message);
}

void MprisService::open(const QString& file) {
    // A playlist file gives the files it names.
    run([this, file] { controller_.openFiles(IncomingFiles::fromArguments({file}, {}), true); });
}

// --- announcements --------------------------------------------------------------------------

void MprisService::announceChanges() {
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Several signals can report one change; those after the first find no difference and stop
    // here.
    if (changed.isEmpty())
        return;
    // Stored before the signal goes out, so a slot that leads back here compares with the new
    // values and does not announce them twice.
    announced_ = now;
    emit propertiesChanged(QLatin1String(kPlayerInterface), changed);
}

void MprisService::announceSeek(int ms) {
    // A file just loaded starts where a client expects it to; its new metadata tells of it.
    const std::optional<QDBusObjectPath> track = currentTrack();
    // While the last announced track id differs from the present one, the new file is not
    // announced yet and the move belongs to its loading. Once announceChanges has stored the new
    // id, moves within that file pass.
    if (!track ||
        announced_.value(kMetadata).toMap().value(kTrackIdKey) != QVariant::fromValue(*track))
        return;
    emit seeked(qlonglong(ms) * kUsPerMs);
}
