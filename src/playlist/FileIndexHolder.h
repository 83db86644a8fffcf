#pragma once

#include <QString>

// The current index, held as decimal text so the saved state can store it as it is. Writing is
// never clamped; text that is not a decimal integer reads as 0.
class FileIndexHolder {
public:
    int Value() const {
        bool ok = false;
        const int value = text_.toInt(&ok);
        return ok ? value : 0;
    }
    void setValue(int value) { text_ = QString::number(value); }
    const QString& Text() const { return text_; }
    void setText(const QString& text) { text_ = text; }

private:
    QString text_ = QStringLiteral("0");
};
