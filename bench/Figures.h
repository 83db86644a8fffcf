#pragma once

// The figures every benchmark prints, on either display server: header-only, so that it needs
// neither X11 nor Wayland.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace figures {

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value at the percentile (0-100) of the values.
inline double percentile(std::vector<double> values, int p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * std::size_t(p) / 100)];
}

} // namespace figures
