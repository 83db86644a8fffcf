#include "playlist/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <QList>

namespace CodePage {

namespace {

bool isUnicodeOrAscii(const QByteArray& codeset) {
    static const QList<QByteArray> names{"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"};
    return codeset.isEmpty() || names.contains(codeset);
}

// Windows' code page for a language (ISO 639 code) in a territory, with the locale's modifier.
QByteArray windowsCodePage(const QByteArray& language, const QByteArray& territory,
                           const QByteArray& modifier) {
    static const struct {
        const char* codePage;
        QList<QByteArray> languages;
    } table[] = {
        {"CP1250", {"cs", "sk", "pl", "hu", "sl", "hr", "bs", "ro", "sq"}},
        {"CP1251", {"ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "tg", "tt", "mn", "ba", "cv"}},
        {"CP1253", {"el"}},
        {"CP1254", {"tr", "az"}},
        {"CP1255", {"he", "yi"}},
        {"CP1256", {"ar", "fa", "ur", "ps"}},
        {"CP1257", {"et", "lv", "lt"}},
        {"CP1258", {"vi"}},
        {"CP874", {"th"}},
        {"CP932", {"ja"}},
        {"CP949", {"ko"}},
    };
    if (language == "sr" && modifier == "latin")
        return "CP1250";
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? "BIG5" : "GBK";
    for (const auto& entry : table) {
        if (entry.languages.contains(language))
            return entry.codePage;
    }
    return "CP1252";
}

// Closes the converter when it goes.
class Converter {
public:
    explicit Converter(const char* from) : handle_(iconv_open("UTF-8", from)) {}
    ~Converter() {
        if (isValid())
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool isValid() const { return handle_ != iconv_t(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

} // namespace

QByteArray forLocale(QByteArrayView localeName, QByteArrayView codeset) {
    // "language[_territory][.codeset][@modifier]"
    const QByteArray name = localeName.toByteArray();
    const qsizetype at = name.indexOf('@');
    const QByteArray modifier = at < 0 ? QByteArray() : name.mid(at + 1);
    const QByteArray base = at < 0 ? name : name.left(at);
    const qsizetype dot = base.indexOf('.');
    const QByteArray named = dot < 0 ? QByteArray() : base.mid(dot + 1).toUpper();
    const QByteArray languageAndTerritory = dot < 0 ? base : base.left(dot);
    const qsizetype underscore = languageAndTerritory.indexOf('_');
    const QByteArray language = languageAndTerritory.left(underscore).toLower();
    const QByteArray territory =
        underscore < 0 ? QByteArray() : languageAndTerritory.mid(underscore + 1).toUpper();

    QByteArray set = codeset.toByteArray().toUpper();
    // A locale that is not installed leaves the C library in ASCII; its name still says what
    // the user asked for.
    if (isUnicodeOrAscii(set) && !named.isEmpty() && set != "UTF-8")
        set = named;
    if (!isUnicodeOrAscii(set))
        return set;
    return windowsCodePage(language, territory, modifier);
}

QByteArray ofThisProcess() {
    QByteArray name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    return forLocale(name, nl_langinfo(CODESET));
}

QString decode(QByteArrayView bytes, const QByteArray& codePage) {
    const Converter converter(codePage.constData());
    if (!converter.isValid())
        return QString::fromLatin1(bytes);
    QByteArray utf8;
    utf8.reserve(bytes.size() + bytes.size() / 2);
    char buffer[4096];
    // iconv's input is not const, but it only reads it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = std::size_t(bytes.size());
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        const int error = errno;
        utf8.append(buffer, out - buffer);
        if (done != std::size_t(-1) || error == E2BIG)
            continue;
        // A byte the code page does not map, or a sequence cut short at the end: one byte
        // goes for one replacement character, so every round moves on.
        utf8.append("\xEF\xBF\xBD");
        ++in;
        --inLeft;
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(converter.get(), nullptr, nullptr, &out, &outLeft);
    utf8.append(buffer, out - buffer);
    return QString::fromUtf8(utf8);
}

} // namespace CodePage
