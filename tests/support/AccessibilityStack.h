#pragma once

#include "support/DbusSession.h"

#include <optional>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The desktop's accessibility stack on a session bus of the test's own, as a screen reader
// finds it: the accessibility bus (at-spi-bus-launcher) and the registry (at-spi2-registryd),
// the programs at-spi2-core installs wherever this release puts them.
class AccessibilityBus {
public:
    // The bus and the display (DISPLAY, for the launcher's note on the screen) to serve.
    AccessibilityBus(const DbusSession& session, const QString& display);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Both run and the registry is on the accessibility bus: a program started now is seen.
    bool isReady() const { return ready_; }
    // Why not, when not.
    const QString& problem() const { return problem_; }
    // The environment for the program and the reader: the session bus and the display.
    QProcessEnvironment environment() const { return env_; }

    // Where the installed package put the program with this name; empty when nowhere.
    static QString installedProgram(const QString& name);

private:
    QTemporaryDir runtime_;
    QProcessEnvironment env_;
    QProcess launcher_;
    QProcess registry_;
    bool ready_ = false;
    QString problem_;
};

// A screen reader's view of one program: tests/support/screen_reader.py over the Atspi library,
// asked one question at a time. Objects are read afresh at every question.
class ScreenReader {
public:
    explicit ScreenReader(const QProcessEnvironment& env);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    bool isRunning() const { return ready_; }
    // Waits until the program with this process id is an application on the bus.
    bool waitForApplication(qint64 pid, int timeoutS = 30);
    // Every object of the application: {path, role (its nick: "check-box", "button"), name,
    // description, states, interfaces, value {current, minimum, maximum, increment}, actions}.
    QJsonArray tree();
    // The first object of the tree with the role and name; empty when none.
    static std::optional<QJsonObject> find(const QJsonArray& tree, const QString& role,
                                           const QString& name);
    static bool hasState(const QJsonObject& object, const QString& state);
    bool setValue(const QJsonObject& object, double value);
    bool doAction(const QJsonObject& object, const QString& action);
    // From now on, collects the events of these types ("object:state-changed:showing" ...).
    bool listen(const QStringList& types);
    // The events collected since the last call: {type, role, name, detail1, detail2, data, t};
    // t in seconds, on the reader's clock, whose time now is put in now when given.
    QJsonArray events(double* now = nullptr);
    // What went wrong last.
    const QString& problem() const { return problem_; }

private:
    QJsonObject ask(const QJsonObject& request, int timeoutMs = 60000);

    QProcess process_;
    QByteArray pending_;
    bool ready_ = false;
    QString problem_;
};
