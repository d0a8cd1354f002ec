#pragma once
#include <QByteArray>

#include <cstddef>

namespace drovel {

// Bytes in an anonymous mapping of their own, never in memory malloc manages. Pages of it may be
// handed back to the system while the rest is still read (giveBack), which for a heap block would
// throw away whatever else shares the heap's pages: the host's freed working set among them.
// Past size() the room reads as zeros up to capacity(), so a parser may read its padding there.
// Move-only; an empty one maps nothing.
class MappedBytes {
public:
    MappedBytes() = default;
    ~MappedBytes();
    MappedBytes(MappedBytes &&other) noexcept;
    MappedBytes &operator=(MappedBytes &&other) noexcept;
    MappedBytes(const MappedBytes &) = delete;
    MappedBytes &operator=(const MappedBytes &) = delete;

    // A copy of the bytes into a mapping of their own.
    static MappedBytes copyOf(const char *data, size_t size);

    bool isMapped() const { return m_data != nullptr; }
    char *data() { return m_data; }
    const char *data() const { return m_data; }
    size_t size() const { return m_size; }
    // The bytes mapped, in whole pages.
    size_t capacity() const { return m_capacity; }

    // Room for at least this many bytes; a grown mapping may have moved, so data() is read again.
    // False when the system refused the room (what was there is kept).
    bool reserve(size_t bytes);
    // Within capacity() only; false otherwise.
    bool resize(size_t size);

    // Hands back the whole pages within [begin, end), which then read as zeros. Returns the end of
    // what went back (a page boundary at or below end), or begin when nothing did.
    size_t giveBack(size_t begin, size_t end);

    // The bytes as a QByteArray that does not own them: valid only while this lives and neither
    // grows nor gives back pages under it, so never for a holder that may keep it.
    QByteArray view() const { return QByteArray::fromRawData(m_data, qsizetype(m_size)); }
    // A QByteArray of its own, for anything that keeps the bytes.
    QByteArray toByteArray() const { return QByteArray(m_data, qsizetype(m_size)); }

    static size_t pageSize();

private:
    void release();

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace drovel
