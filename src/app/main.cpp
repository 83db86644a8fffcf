#include <QApplication>
#include <QWidget>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QWidget w;
    w.show();
    return app.exec();
}
