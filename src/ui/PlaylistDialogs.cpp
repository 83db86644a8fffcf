/*
 * Runs the two modal dialogs for playlist files. Both read and set the same remembered path, so a
 * file saved through one decides where the other opens next; cancelling leaves it unchanged.
 */
#include "ui/PlaylistDialogs.h"

#include "playlist/PlaylistFile.h"

#include <QFileDialog>
#include <QFileInfo>

const QStringList& PlaylistDialogs::saveFilters() {
    static const QStringList list{QStringLiteral("M3U8 Playlist (*.m3u8)"),
                                  QStringLiteral("All Files (*)")};
    return list;
}

const QStringList& PlaylistDialogs::openFilters() {
    // Built once, on the first call; the patterns go into one filter, separated by spaces, as
    // QFileDialog reads them.
    static const QStringList list{
        QStringLiteral("Playlists (%1)").arg(PlaylistFile::patterns().join(QLatin1Char(' '))),
        QStringLiteral("All Files (*)")};
    return list;
}

QString PlaylistDialogs::chooseSaveFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Сохранить список как"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog everywhere, as the open dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(saveFilters());
    // A name typed without a suffix gets ".m3u8".
    dialog.setDefaultSuffix(QStringLiteral("m3u8"));
    // Just the folder is taken over, so the name field starts without the last file's name.
    if (!lastFile_.isEmpty())
        dialog.setDirectory(QFileInfo(lastFile_).path());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    lastFile_ = dialog.selectedFiles().first();
    return lastFile_;
}

QStringList PlaylistDialogs::choosePlaylists(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Добавить список"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(openFilters());
    // selectFile() goes to the file's folder and selects it there as well.
    if (!lastFile_.isEmpty())
        dialog.selectFile(lastFile_);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Several files may come back; the first stands for their folder.
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        lastFile_ = chosen.first();
    return chosen;
}
