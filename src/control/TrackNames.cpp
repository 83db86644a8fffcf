/*
 * Turns a track's language code, title and file name into the text the menu shows. languageOf()
 * reduces a code to one of Qt's languages, language() turns that into a name to display, and
 * track() puts number, language and title together, leaving out what is unknown or said twice.
 * Nothing is kept between calls but constant tables.
 */
#include "control/TrackNames.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>

namespace {

// The languages films are most often dubbed or subtitled in, by their Russian names; others
// go by Qt's (English) name.
const QHash<QLocale::Language, QString>& russianNames() {
    // Built on the first call and kept for the rest of the run, so the reference handed out stays
    // valid. A language added here takes its Russian name everywhere; one left out still shows, by
    // Qt's name.
    static const QHash<QLocale::Language, QString> names{
        {QLocale::English, QStringLiteral("Английский")},
        {QLocale::Russian, QStringLiteral("Русский")},
        {QLocale::Ukrainian, QStringLiteral("Украинский")},
        {QLocale::Belarusian, QStringLiteral("Белорусский")},
        {QLocale::German, QStringLiteral("Немецкий")},
        {QLocale::French, QStringLiteral("Французский")},
        {QLocale::Spanish, QStringLiteral("Испанский")},
        {QLocale::Italian, QStringLiteral("Итальянский")},
        {QLocale::Portuguese, QStringLiteral("Португальский")},
        {QLocale::Dutch, QStringLiteral("Нидерландский")},
        {QLocale::Swedish, QStringLiteral("Шведский")},
        {QLocale::NorwegianBokmal, QStringLiteral("Норвежский")},
        {QLocale::Danish, QStringLiteral("Датский")},
        {QLocale::Finnish, QStringLiteral("Финский")},
        {QLocale::Estonian, QStringLiteral("Эстонский")},
        {QLocale::Latvian, QStringLiteral("Латышский")},
        {QLocale::Lithuanian, QStringLiteral("Литовский")},
        {QLocale::Polish, QStringLiteral("Польский")},
        {QLocale::Czech, QStringLiteral("Чешский")},
        {QLocale::Slovak, QStringLiteral("Словацкий")},
        {QLocale::Hungarian, QStringLiteral("Венгерский")},
        {QLocale::Romanian, QStringLiteral("Румынский")},
        {QLocale::Bulgarian, QStringLiteral("Болгарский")},
        {QLocale::Serbian, QStringLiteral("Сербский")},
        {QLocale::Croatian, QStringLiteral("Хорватский")},
        {QLocale::Slovenian, QStringLiteral("Словенский")},
        {QLocale::Greek, QStringLiteral("Греческий")},
        {QLocale::Turkish, QStringLiteral("Турецкий")},
        {QLocale::Georgian, QStringLiteral("Грузинский")},
        {QLocale::Armenian, QStringLiteral("Армянский")},
        {QLocale::Kazakh, QStringLiteral("Казахский")},
        {QLocale::Uzbek, QStringLiteral("Узбекский")},
        {QLocale::Azerbaijani, QStringLiteral("Азербайджанский")},
        {QLocale::Tatar, QStringLiteral("Татарский")},
        {QLocale::Hebrew, QStringLiteral("Иврит")},
        {QLocale::Arabic, QStringLiteral("Арабский")},
        {QLocale::Persian, QStringLiteral("Персидский")},
        {QLocale::Hindi, QStringLiteral("Хинди")},
        {QLocale::Thai, QStringLiteral("Тайский")},
        {QLocale::Vietnamese, QStringLiteral("Вьетнамский")},
        {QLocale::Indonesian, QStringLiteral("Индонезийский")},
        {QLocale::Chinese, QStringLiteral("Китайский")},
        {QLocale::Japanese, QStringLiteral("Японский")},
        {QLocale::Korean, QStringLiteral("Корейский")},
        {QLocale::Latin, QStringLiteral("Латинский")},
    };
    return names;
}

// The language of a code, a region after it ignored; AnyLanguage when it names none Qt knows.
QLocale::Language languageOf(const QString& code) {
    // Cuts at the first hyphen, then at the first underscore: "pt-BR" gives "pt" and "zh_TW" gives
    // "zh".
    const QString bare = code.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (bare.isEmpty())
        return QLocale::AnyLanguage;
    const QLocale::Language language = QLocale::codeToLanguage(bare);
    // C is Qt's neutral locale and not a language to show, so it counts as unknown.
    return language == QLocale::C ? QLocale::AnyLanguage : language;
}

} // namespace

namespace TrackNames {

QString language(const QString& code) {
    const QLocale::Language language = languageOf(code);
    // The Russian name wins; Qt's own name is only the fallback for a language missing from the
    // table.
    if (language != QLocale::AnyLanguage)
        return russianNames().value(language, QLocale::languageToString(language));
    // "und" (undetermined), "zxx" (no language), "mul" (several), "mis" (not coded).
    static const QStringList none{QStringLiteral("und"), QStringLiteral("zxx"),
                                  QStringLiteral("mul"), QStringLiteral("mis")};
    // An unknown code comes back whole, region included, so the user still sees what the file
    // says. An empty code is not in the list, but is returned as it is, which is empty as well.
    return none.contains(code, Qt::CaseInsensitive) ? QString() : code;
}

// Track 2 tagged "eng" with the title "Commentary" becomes "2. Английский (Commentary)"; with the
// title "English" it is "2. Английский"; tagged "und" with the title "Commentary" it is "2.
// Commentary".
QString track(const MediaTrack& track) {
    const QString language = TrackNames::language(track.language);
    // A file's track goes by the file's name: mpv's title for it differs between versions (the
    // whole name, or what the name adds to the film's, "srt" for "film.srt").
    QString title =
        track.externalFile.isEmpty() ? track.title : QFileInfo(track.externalFile).fileName();
    // A title that only repeats the language ("English", "Русский") says nothing more.
    const QLocale::Language tagged = languageOf(track.language);
    // Compares the title, ignoring case, with the displayed name, the raw code, and Qt's English
    // and native names. Only a full match clears it, so "English SDH" stays. For an unknown
    // language the last two are empty strings, which the loop passes over.
    for (const QString& same :
         {language, track.language,
          tagged == QLocale::AnyLanguage ? QString() : QLocale::languageToString(tagged),
          tagged == QLocale::AnyLanguage ? QString() : QLocale(tagged).nativeLanguageName()}) {
        if (!same.isEmpty() && title.compare(same, Qt::CaseInsensitive) == 0)
            title.clear();
    }
    QString text = QString::number(track.id);
    // With nothing but a number known, the text ends without the dot.
    if (language.isEmpty() && title.isEmpty())
        return text;
    text += QStringLiteral(". ");
    if (!language.isEmpty())
        text += language;
    // Brackets set the title off from a language before it; alone it follows the number directly.
    if (!title.isEmpty())
        text += language.isEmpty() ? title : QStringLiteral(" (%1)").arg(title);
    return text;
}

} // namespace TrackNames
