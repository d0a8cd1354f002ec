#pragma once
#include <QHashFunctions>
#include <compare>

namespace kit {

// A row (or item) in a section.
struct IndexPath {
    int section = 0;
    int row = 0;
    int item() const { return row; }
    auto operator<=>(const IndexPath &) const = default;
};

inline size_t qHash(const IndexPath &p, size_t seed = 0)
{
    return ::qHash(qint64(p.section) << 32 | quint32(p.row), seed);
}

} // namespace kit
