/*
 * Holds bytes in a private anonymous mapping that grows in whole pages and is unmapped by its one
 * owner. m_capacity is the mapped length and m_size the part in use, so a writer calls reserve
 * first and then resize to record what it filled. giveBack drops the content of pages but leaves
 * the mapping and both counts as they were.
 */
#include "util/MappedBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace drovel {

namespace {
size_t roundedToPages(size_t bytes)
{
    const size_t page = MappedBytes::pageSize();
    // With 4096-byte pages, 1 becomes 4096, 4096 stays and 4097 becomes 8192.
    return (bytes + page - 1) / page * page;
}
} // namespace

size_t MappedBytes::pageSize()
{
    static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    return page;
}

MappedBytes::~MappedBytes()
{
    release();
}

MappedBytes::MappedBytes(MappedBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

MappedBytes &MappedBytes::operator=(MappedBytes &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void MappedBytes::release()
{
    // The whole capacity is unmapped, not just the bytes in use. A moved-from object holds null
    // and unmaps nothing.
    if (m_data)
        ::munmap(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

MappedBytes MappedBytes::copyOf(const char *data, size_t size)
{
    MappedBytes bytes;
    if (size && bytes.reserve(size)) {
        std::memcpy(bytes.m_data, data, size);
        bytes.m_size = size;
    }
    return bytes;
}

bool MappedBytes::reserve(size_t bytes)
{
    if (bytes <= m_capacity)
        return true;
    const size_t capacity = roundedToPages(bytes);
    void *grown;
    if (!m_data) {
        grown = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
#ifdef MREMAP_MAYMOVE
        // The pages move as they are, without a copy.
        grown = ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE);
#else
        grown = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown != MAP_FAILED) {
            std::memcpy(grown, m_data, m_size);
            ::munmap(m_data, m_capacity);
        }
#endif
    }
    if (grown == MAP_FAILED)
        return false;
    m_data = static_cast<char *>(grown);
    m_capacity = capacity;
    return true;
}

bool MappedBytes::resize(size_t size)
{
    if (size > m_capacity)
        return false;
    m_size = size;
    return true;
}

size_t MappedBytes::giveBack(size_t begin, size_t end)
{
    const size_t page = pageSize();
    // The start rounds up and the end down, so neighbours sharing a page with the range keep their
    // content: with 4096-byte pages, 100 to 9000 gives back 4096 to 8192.
    const size_t from = roundedToPages(begin);
    const size_t to = std::min(end, m_capacity) / page * page;
    if (!m_data || to <= from)
        return begin;
    if (::madvise(m_data + from, to - from, MADV_DONTNEED) != 0)
        return begin;
    return to;
}

} // namespace drovel
