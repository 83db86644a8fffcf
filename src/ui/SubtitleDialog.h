#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The file dialog of "Загрузить субтитры...": one subtitle file. Like the open dialog it
// remembers the chosen filter and file for the run, so the next showing opens in that folder;
// the first opens in the film's (folder), where subtitles are mostly kept.
class SubtitleDialog {
public:
    // Shows the dialog modally; returns the chosen file, empty when cancelled.
    QString execute(QWidget* parent, const QString& folder);

    static const QStringList& filters();

private:
    QString selectedFilter_;
    QString fileName_;
};
