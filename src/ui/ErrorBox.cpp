/*
 * Words a failure for the user and shows it in a box that blocks until it is closed.
 */
#include "ui/ErrorBox.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

QString applicationTitle(const QString& programPath) {
    const QString name = QFileInfo(programPath).fileName();
    const QString base = name.left(
        name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    // For "/opt/PLAYER.V2.BIN" the base is "PLAYER" and the title "Player".
    return base.left(1) + base.mid(1).toLower();
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

ErrorPresenter messageBoxPresenter(QWidget* owner) {
    // The presenter may outlive the window; the pointer is then null and the box has no owner.
    QPointer<QWidget> guardedOwner(owner);
    return [guardedOwner](const QString& title, const QString& message) {
        QMessageBox box(QMessageBox::Critical, title, errorBoxText(message), QMessageBox::Ok,
                        guardedOwner.data());
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    };
}
