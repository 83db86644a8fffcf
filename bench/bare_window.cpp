// The reference for the program's start-up: a bare Qt window of the same size and place, with
// nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.move(209, 100);
    window.resize(811, 542);
    window.show();
    return app.exec();
}
