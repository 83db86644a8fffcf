#include "app/QuitSignals.h"
#include "playback/MediaPlayer.h"
#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/TForm1.h"

#include <clocale>
#include <QApplication>
#include <QSessionManager>

int main(int argc, char** argv) {
    // On a Wayland session the video is embedded through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // mpv refuses any numeric locale but "C".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(applicationTitle(QCoreApplication::applicationFilePath()));
    QApplication::setWindowIcon(programIcon());

    TForm1 form(std::make_unique<MediaPlayer>());
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &form, &QWidget::close);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager& manager) {
                         if (!form.close())
                             manager.cancel();
                     });
    form.show();
    return app.exec();
}
