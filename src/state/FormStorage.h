#pragma once

#include "state/StoredProperty.h"
#include "state/WindowPlacement.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

class SettingsStore;

// Keeps the window's placement and state and a chosen set of its properties in the settings
// store between runs: restored when the window is first shown, saved when it is asked to close,
// and once more when it is destroyed if no save had completed since the restore.
class FormStorage {
public:
    // formName names the section ("TForm1"); keyPath the settings key below HKEY_CURRENT_USER.
    FormStorage(QString filePath, QString keyPath, QString formName, PlacementWindow& window);

    // The properties the form publishes, and the "Component.Property" entries to store, in order.
    // Entries are matched without regard to case; those naming no published property are dropped.
    void setPublishedProperties(std::vector<StoredProperty> properties);
    void setStoredProps(const QStringList& entries);
    const QStringList& storedProps() const { return storedProps_; }

    // Raised at the end of every restore.
    std::function<void()> onRestorePlacement;
    // Trouble the user must hear of that does not stop the restore (a damaged file moved aside).
    std::function<void(const QString& message)> onProblem;

    void restore();
    // Saves unless the restore never got as far as the window state. Raises on failure; nothing
    // is then written.
    void save();
    // The save the destroy event makes: only when no save completed since the restore.
    void saveOnDestroy();

    bool isRestored() const { return restored_; }
    bool isSaved() const { return saved_; }

    QString formSection() const { return formName_; }
    QString listSection(const StoredProperty& property) const;
    QString screenSuffix() const;

private:
    void restorePlacement(SettingsStore& store);
    void restoreProperty(SettingsStore& store, const StoredProperty& property);
    void saveAll(bool destroying);
    std::vector<const StoredProperty*> resolved() const;

    QString filePath_;
    QString keyPath_;
    QString formName_;
    PlacementWindow& window_;
    std::vector<StoredProperty> published_;
    QStringList storedProps_;
    bool restored_ = false;
    bool saved_ = false;
};
