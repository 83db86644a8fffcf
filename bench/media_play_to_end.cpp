// Plays one file to its end in a native panel, reading Position every 100 ms and Mode every
// second as the main window's timer does, then quits.
// Usage: media_play_to_end FILE [VIDEO_OUTPUT [AUDIO_OUTPUT]]
#include "common/Exception.h"
#include "media/MpvPlayer.h"

#include <clocale>
#include <cstdio>
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [VIDEO_OUTPUT [AUDIO_OUTPUT]]\n", argv[0]);
        return 2;
    }
    QWidget window;
    window.setGeometry(0, 0, 640, 480);
    QWidget panel(&window);
    panel.setGeometry(window.rect());
    panel.setAttribute(Qt::WA_NativeWindow);
    window.show();

    MpvPlayer player(MpvPlayerOptions{argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(),
                                          argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString()});
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        player.setDisplay(panel.winId());
    player.setFileName(QString::fromLocal8Bit(argv[1]));
    try {
        player.open();
        player.play();
    } catch (const MediaError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        (void)player.position();
        if (++ticks % 10 == 0 && player.state() == PlayerState::Stopped)
            app.quit();
    });
    timer.start(100);
    return app.exec();
}
