/*
 * Builds a new modal file dialog on every call and keeps the accepted file and filter in two
 * members for the next one; a cancel leaves both as they were.
 */
#include "ui/SubtitleDialog.h"

#include "control/ChoiceCommands.h"

#include <QFileDialog>

const QStringList& SubtitleDialog::filters() {
    static const QStringList list{
        QStringLiteral("Subtitle Files (%1)")
            .arg(ChoiceCommands::subtitlePatterns().join(QLatin1Char(' '))),
        QStringLiteral("All Files (*)")};
    return list;
}

QString SubtitleDialog::execute(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QStringLiteral("Загрузить субтитры"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog everywhere, as the open dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters());
    dialog.selectNameFilter(selectedFilter_.isEmpty() ? filters().first() : selectedFilter_);
    // The remembered file wins over the folder: selecting it also takes the dialog to its
    // directory, so the folder counts only until a first choice is accepted.
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    else if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    selectedFilter_ = dialog.selectedNameFilter();
    fileName_ = dialog.selectedFiles().first();
    return fileName_;
}
