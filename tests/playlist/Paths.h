#pragma once

#include <QString>
#include <QStringList>

// A list's worth of distinct paths: /home/user/Videos/clip0.mpg, clip1.mpg ...
inline QStringList paths(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("/home/user/Videos/clip%1.mpg").arg(i));
    return list;
}
