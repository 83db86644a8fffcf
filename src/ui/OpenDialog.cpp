#include "ui/OpenDialog.h"

#include "control/IncomingFiles.h"
#include "playlist/PlaylistFile.h"

#include <QFileDialog>

const QStringList& OpenDialog::filters() {
    // The movie patterns are the ones a dropped folder is filtered by; playlist files give the
    // files they name.
    static const QStringList list{
        QStringLiteral("Movie Files (%1)")
            .arg(
                (IncomingFiles::moviePatterns() + PlaylistFile::patterns()).join(QLatin1Char(' '))),
        QStringLiteral("All Files (*)")};
    return list;
}

QStringList OpenDialog::execute(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog everywhere, so it behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters());
    dialog.selectNameFilter(selectedFilter_.isEmpty() ? filters().first() : selectedFilter_);
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    selectedFilter_ = dialog.selectedNameFilter();
    fileName_ = chosen.first();
    return chosen;
}
