#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QDropEvent;
class QWidget;

// Takes a drop from outside as a copy or a link, never a move: a move would have the file
// manager remove the files. False when the source offers neither.
bool acceptWithoutMoving(QDropEvent* event);

// Lets a widget (and the children it holds) take files dropped on it from a file manager.
class UrlDropFilter : public QObject {
    Q_OBJECT
public:
    // Owned by the widget.
    explicit UrlDropFilter(QWidget* widget);

signals:
    // URLs were dropped; sent once the drop is over, so that what it starts (an error box)
    // never keeps the source waiting.
    void urlsDropped(const QList<QUrl>& urls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
