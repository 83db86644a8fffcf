/*
 * Runs a modal file dialog and returns the chosen paths, or an empty list when cancelled. The
 * movie and subtitle forms differ in filters, title and whether several files may be chosen. An
 * object remembers the filter and first file of its last accepted choice and starts the next
 * dialog from them.
 */
#include "ui/OpenDialog.h"

#include "control/ChoiceCommands.h"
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

const QStringList& OpenDialog::subtitleFilters() {
    // Built on the first call and shared afterwards, so callers may keep the reference.
    static const QStringList list{
        QStringLiteral("Subtitle Files (%1)")
            .arg(ChoiceCommands::subtitlePatterns().join(QLatin1Char(' '))),
        QStringLiteral("All Files (*)")};
    return list;
}

OpenDialog::OpenDialog() : OpenDialog(filters(), true, {}) {}

OpenDialog OpenDialog::forSubtitles() {
    return OpenDialog(subtitleFilters(), false, QStringLiteral("Загрузить субтитры"));
}

OpenDialog::OpenDialog(const QStringList& filters, bool severalFiles, QString title)
    : filters_(filters), severalFiles_(severalFiles), title_(std::move(title)) {}

QStringList OpenDialog::execute(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, title_);
    dialog.setFileMode(severalFiles_ ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog everywhere, so it behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters_);
    dialog.selectNameFilter(selectedFilter_.isEmpty() ? filters_.first() : selectedFilter_);
    // A remembered file wins over the folder argument, which counts only while none is remembered.
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    else if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    // Reached only with an accepted choice, so cancelling leaves the remembered filter and file as
    // they were.
    selectedFilter_ = dialog.selectedNameFilter();
    fileName_ = chosen.first();
    return chosen;
}
