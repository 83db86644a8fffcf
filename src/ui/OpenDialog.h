#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// A file dialog that remembers the chosen filter and the first chosen file for the run, so the
// next showing opens in that file's folder: the open dialog for adding files, and the one for a
// subtitle file.
class OpenDialog {
public:
    // The open dialog: movie files, several at once.
    OpenDialog();
    // The subtitle dialog: one subtitle file.
    static OpenDialog forSubtitles();

    // Shows the dialog modally; returns the chosen existing files, empty when cancelled. Before
    // a file was chosen it opens in the folder given, if any.
    QStringList execute(QWidget* parent, const QString& folder = {});

    // The open dialog's filters, and the subtitle dialog's.
    static const QStringList& filters();
    static const QStringList& subtitleFilters();

private:
    OpenDialog(const QStringList& filters, bool severalFiles, QString title);

    QStringList filters_;
    bool severalFiles_ = true;
    QString title_;
    QString selectedFilter_;
    QString fileName_;
};
