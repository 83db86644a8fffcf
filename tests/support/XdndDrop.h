#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>

// Drops files on a window of another program as a file manager does, by the X drag and drop
// protocol (XDND): a source window of its own offers the URLs as text/uri-list, enters the
// target at the point (screen coordinates), drops when the target accepts, hands the data over
// when asked and waits for the target to finish. Returns whether the target took the drop.
bool dropOnWindow(const QString& display, qulonglong window, QPoint at, const QList<QUrl>& urls,
                  int timeoutMs = 10000);
