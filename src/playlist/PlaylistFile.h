#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Playlist files as other players write and read them: M3U (M3U8 being its UTF-8 form) and PLS.
// Only the text: what the entries name is for the caller to find out.
namespace PlaylistFile {

enum class Format { M3u, M3u8, Pls };

// The format a file's name says by its suffix (".m3u", ".m3u8", ".pls", in any letter case);
// none for any other name.
std::optional<Format> formatOf(QStringView fileName);

// "*.m3u", "*.m3u8", "*.pls", for file dialogs.
const QStringList& patterns();

// Turns bytes that are not UTF-8 into text.
using Decoder = std::function<QString(QByteArrayView)>;

// The entries the file's bytes name, in the file's order, each as written: an absolute or
// relative path, or a URI. The text: a byte-order mark (UTF-8, UTF-16) says its encoding; else
// M3U8 is UTF-8, and M3U and PLS are UTF-8 where the bytes are valid UTF-8, else what eightBit
// makes of them. Lines end in LF, CR LF or a lone CR; white space around an entry goes, and so do
// double quotes around a whole entry.
// - M3U: an entry a line; lines that start with '#' are comments (#EXTM3U, #EXTINF ...).
// - PLS: the values of File1=, File2= ... (keys in any letter case) of the [playlist] section,
//   in their numbers' order; a later line for a number replaces an earlier one.
// Linear in the bytes but for a PLS file whose numbers are out of order, which takes a sort of
// its entries; nothing outside the bytes is read.
QStringList read(QByteArrayView bytes, Format format, const Decoder& eightBit);

// The items as an M3U file in UTF-8 without a byte-order mark: "#EXTM3U", then an item a line,
// each line ending in LF. Relative items are taken against baseFolder. An item that read() would
// not give back as written (a line break in it, white space at an end, quotes round it) is
// written as a file:// URI, which players read as the same file.
QByteArray writeM3u(const QStringList& items, const QString& baseFolder);

} // namespace PlaylistFile
