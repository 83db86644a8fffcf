#pragma once

#include "support/WindowReader.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <string>

// The settings file the program writes, read plainly, and what it holds for a session.
namespace SettingsKeys {
inline const QString kForm = QStringLiteral("HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1");
inline const QString kList =
    QStringLiteral("HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items");
} // namespace SettingsKeys

using StoredValues = QList<QPair<QString, QString>>;
using StoredKeys = QMap<QString, StoredValues>;

// The file below a settings folder (what XDG_CONFIG_HOME names).
QString settingsFilePath(const QString& configHome);

// Each key's values in file order: "name"="text" as (name, text), with \\ and \" read back.
// Any other line, a value cut short included, is kept as ("raw", the line), so that it shows up
// as a difference. Keys without values say nothing of the state and are left out.
StoredKeys readSettings(const QByteArray& bytes);
// Empty when the file cannot be read.
StoredKeys readSettingsFile(const QString& path);
std::string describe(const StoredKeys& keys);

// What the program keeps of a session on the test X server (1280x1024 at 96 dpi), its window
// at the first size and placed at the origin: the file a close or a checkpoint writes.
struct StoredSession {
    QStringList items;
    int current = 0;
    bool autoNext = false;
    bool loop = false;
    QPoint origin = MainWindowLayout::kOrigin;
    // Going on where a film was left: on unless turned off.
    bool resume = true;

    StoredKeys keys() const;
    // The file as the program writes it.
    QByteArray exported() const;
};
