#pragma once

#include <clocale>
#include <QCoreApplication>
#include <QTemporaryDir>

// The process set-up every test program and the benchmarks share, made before Qt reads the
// environment: the settings and the playback state go to a folder of the run's own, never the
// user's, and a
// QApplication without a display uses the offscreen platform.
struct IsolatedEnvironment {
    IsolatedEnvironment() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("XDG_STATE_HOME", (config.path() + QStringLiteral("/state")).toLocal8Bit());
    }
    QTemporaryDir config;
};

// A Qt application of the given kind in that environment, with the numeric locale mpv needs
// ("C"; it refuses any other).
template <class Application>
class IsolatedApplication : private IsolatedEnvironment, public Application {
public:
    IsolatedApplication(int& argc, char** argv) : Application(argc, argv) {
        std::setlocale(LC_NUMERIC, "C");
    }
};
