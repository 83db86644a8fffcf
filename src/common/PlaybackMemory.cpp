/*
 * Keeps per-file memories in a hash, each stamped from a growing counter that stands for its age.
 * Storing or touching a file gives it a new stamp, eviction removes the smallest, and files()
 * sorts by it. Setters that find nothing different return before changed(), so the revision moves
 * only with the contents.
 */
#include "common/PlaybackMemory.h"

#include <algorithm>
#include <cmath>

std::optional<FileMemory> PlaybackMemory::file(const QString& path) const {
    const auto it = files_.constFind(path);
    if (it == files_.cend())
        return std::nullopt;
    return it->memory;
}

void PlaybackMemory::keep(const QString& path, const FileMemory& memory) {
    if (memory.isEmpty()) {
        forget(path);
        return;
    }
    const auto it = files_.constFind(path);
    if (it != files_.cend() && it->memory == memory)
        return;
    files_.insert(path, Kept{memory, nextOrder_++});
    // One insert adds at most one file, so removing one restores the limit.
    if (files_.size() > kMaxFiles) {
        // Once per new file beyond the limit: a scan of a thousand is nothing beside the open.
        const auto oldest =
            std::min_element(files_.cbegin(), files_.cend(),
                             [](const Kept& a, const Kept& b) { return a.order < b.order; });
        files_.erase(oldest);
    }
    changed();
}

void PlaybackMemory::forget(const QString& path) {
    if (files_.remove(path))
        changed();
}

void PlaybackMemory::touch(const QString& path) {
    const auto it = files_.find(path);
    // The newest file holds the last stamp given: with nextOrder_ at 8, order 7 has nothing to
    // gain.
    if (it == files_.end() || it->order + 1 == nextOrder_)
        return;
    it->order = nextOrder_++;
    changed();
}

QList<std::pair<QString, FileMemory>> PlaybackMemory::files() const {
    QList<std::pair<quint64, QString>> order;
    order.reserve(files_.size());
    // The stamp comes first in the pair, so sorting goes by age; stamps are unique, so paths never
    // decide.
    for (auto it = files_.cbegin(); it != files_.cend(); ++it)
        order.append({it->order, it.key()});
    std::sort(order.begin(), order.end());
    QList<std::pair<QString, FileMemory>> result;
    result.reserve(order.size());
    for (const auto& [_, path] : order)
        result.append({path, files_.value(path).memory});
    return result;
}

void PlaybackMemory::setPreference(const LanguagePreference& preference) {
    if (preference == preference_)
        return;
    preference_ = preference;
    changed();
}

void PlaybackMemory::setVolume(double volume) {
    // NaN would pass through clamp and, being unequal to itself, count as a change on every call.
    if (std::isnan(volume))
        return;
    // + 0.0 makes a -0 plain 0.
    volume = std::clamp(volume, 0.0, 1.0) + 0.0;
    if (volume == volume_)
        return;
    volume_ = volume;
    changed();
}

void PlaybackMemory::setMuted(bool muted) {
    if (muted == muted_)
        return;
    muted_ = muted;
    changed();
}

// Compares the sequence of files rather than their stamps, so memories built by different steps
// can be equal; the revision is left out.
bool PlaybackMemory::operator==(const PlaybackMemory& other) const {
    return preference_ == other.preference_ && volume_ == other.volume_ && muted_ == other.muted_ &&
           files() == other.files();
}
