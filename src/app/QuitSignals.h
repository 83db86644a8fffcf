#pragma once

#include <memory>
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread, so that ending the
// program from outside closes the window exactly as the user's close does. One instance at a
// time; the handlers are restored when it goes.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    void drain();
    std::unique_ptr<QSocketNotifier> notifier_;
};
