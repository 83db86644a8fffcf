/*
 * Lets QtDBus read the player's identity and abilities as read-only properties and call its two
 * slots; the adaptor keeps no state beyond a reference to the service.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class MprisService;

// org.mpris.MediaPlayer2 on the bus, forwarding to the service. Member names are the
// interface's own.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    // The pointer must not be null: it is kept as a reference, so the service has to outlive the
    // adaptor.
    explicit MprisRootAdaptor(MprisService* service);

    // In the service, this ability and canRaise() depend on whether the window supplied the
    // matching action.
    bool canQuit() const;
    bool canRaise() const;
    // Constant, as the service has only the root and player interfaces, with no track list one.
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisService& service_;
};
