#pragma once

#include <QString>

// Where the saved state lies in the settings file and what its values are called. These names
// are data: files written by every earlier version use them, so they never change.
namespace storagekey {

// The settings key below HKEY_CURRENT_USER: a key "Tarnwick.ini" below a key ".".
inline const QString KeyPath = QStringLiteral(".\\Tarnwick.ini");
// The section of the window's placement and the single values, and the list's section.
inline const QString FormSection = QStringLiteral("TForm1");
inline const QString ListSection = QStringLiteral("TForm1.ListBox1_Items");

// Placement values, in the order a save writes them. MinMaxPos and NormPos are written twice:
// with the screen-size suffix "(<width>x<height>)" and without.
inline const QString Flags = QStringLiteral("Flags");
inline const QString ShowCmd = QStringLiteral("ShowCmd");
inline const QString PixelsPerInch = QStringLiteral("PixelsPerInch");
inline const QString MinMaxPos = QStringLiteral("MinMaxPos");
inline const QString NormPos = QStringLiteral("NormPos");
inline const QString Visible = QStringLiteral("Visible");

// The single values.
inline const QString CurrentIndex = QStringLiteral("FileIndex_Value");
inline const QString FileName = QStringLiteral("MPlayer_FileName");
inline const QString AutoAdvance = QStringLiteral("AutoNext_Checked");
inline const QString Loop = QStringLiteral("Loop_Checked");
// Going on where a file was left: an option like the two above, so it lives beside them (the
// positions themselves change as films play and live in a file of their own).
inline const QString Resume = QStringLiteral("Resume_Checked");

// The list: "Count", then "Item0", "Item1", ...
inline const QString ItemCount = QStringLiteral("Count");
inline constexpr char16_t ItemPrefix[] = u"Item";

// Booleans are stored as these texts, read back in any letter case.
inline const QString True = QStringLiteral("True");
inline const QString False = QStringLiteral("False");

} // namespace storagekey
