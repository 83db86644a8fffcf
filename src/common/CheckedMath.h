#pragma once

#include "common/Exception.h"

// Integer arithmetic in the commands fails loudly instead of wrapping.
inline int checkedAdd(int a, int b) {
    int result;
    if (__builtin_add_overflow(a, b, &result))
        throw OverflowError(QStringLiteral("Integer overflow"));
    return result;
}

inline int checkedSub(int a, int b) {
    int result;
    if (__builtin_sub_overflow(a, b, &result))
        throw OverflowError(QStringLiteral("Integer overflow"));
    return result;
}
