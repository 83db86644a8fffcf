#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The open-file dialog for adding files. It remembers the chosen filter and the first chosen
// file for the run, so the next showing opens in that file's folder.
class OpenDialog {
public:
    // Shows the dialog modally; returns the chosen existing files, empty when cancelled. Then the
    // parent's window is active again with the keyboard focus where it was before.
    QStringList execute(QWidget* parent);

    static const QStringList& filters();

private:
    QString selectedFilter_;
    QString fileName_;
};
