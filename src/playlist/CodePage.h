#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The 8-bit code pages in which text files written on other systems come, playlists made on
// Windows above all. Qt takes the "local 8-bit" encoding on Linux to be UTF-8, so it cannot
// read them; the C library's converters can.
namespace CodePage {

// The code page text that is not UTF-8 is read in, for a locale (as "ru_RU.UTF-8") whose
// character set is codeset (as nl_langinfo(CODESET) names it): that character set when it is
// not UTF-8 or ASCII, else the Windows code page of the locale's language ("CP1251" for
// Russian), "CP1252" for a language without one of its own and for the C locale.
QByteArray forLocale(QByteArrayView localeName, QByteArrayView codeset);

// This process's: the locale the environment names for characters (LC_ALL, else LC_CTYPE, else
// LANG) and the C library's character set.
QByteArray ofThisProcess();

// The bytes read in the code page, an iconv name; a byte sequence it does not map becomes
// U+FFFD. A code page the C library does not know reads as Latin-1. Linear in the bytes.
QString decode(QByteArrayView bytes, const QByteArray& codePage);

} // namespace CodePage
