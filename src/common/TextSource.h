#pragma once

#include <functional>
#include <QString>
#include <QStringList>
#include <QStringView>

// A list of texts handed over one at a time, so a long list passes between the parts of the
// program without a string object for each text. text(i, scratch) gives the i-th text as a view
// that stays valid until the next call; it may point into scratch, which the caller keeps between
// calls so that its buffer is reused.
struct TextSource {
    qsizetype count = 0;
    std::function<QStringView(qsizetype index, QString& scratch)> text;

    // Over texts, which must outlive the source.
    static TextSource of(const QStringList& texts) {
        return {texts.size(), [&texts](qsizetype i, QString&) { return QStringView(texts[i]); }};
    }
    QStringList toStringList() const {
        QStringList texts;
        texts.reserve(count);
        QString scratch;
        for (qsizetype i = 0; i < count; ++i)
            texts.append(text(i, scratch).toString());
        return texts;
    }
};
