// The reference for reading the list through the accessibility stack: Qt's own list widget with
// the same items and name, alone in a window, read by the same client.
#include <QApplication>
#include <QListWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QListWidget list;
    list.setWindowTitle(QStringLiteral("bare list"));
    list.setAccessibleName(QStringLiteral("Список файлов"));
    for (const QString& item : app.arguments().mid(1))
        list.addItem(item);
    list.resize(400, 500);
    list.show();
    return app.exec();
}
