#pragma once

#include <clocale>
#include <QApplication>
#include <QTemporaryDir>

// The process set-up the tests and the widget benchmarks share, made before QApplication reads
// the environment.
struct IsolatedEnvironment {
    IsolatedEnvironment() {
        // A QApplication without a display aborts, so the offscreen platform is the default.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The saved state goes to a folder of the run's own, never the user's.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    QTemporaryDir config;
};

// A QApplication in that environment, with the numeric locale mpv needs ("C"; it refuses any
// other).
class IsolatedApplication : private IsolatedEnvironment, public QApplication {
public:
    IsolatedApplication(int& argc, char** argv) : QApplication(argc, argv) {
        std::setlocale(LC_NUMERIC, "C");
    }
};
