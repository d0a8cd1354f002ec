/*
 * Holds a task's custom fields and puts off building the records until they are first asked for.
 * The fromJson and fromArchive makers store only the source and set m_waiting; optional() and
 * records() then call make(), which fills the list and drops the source. An absent list and an
 * empty one are different states, and neither waits. The flag's release and acquire pair lets
 * several threads read the same list, while the assignments take no lock.
 */
#include "model/CustomFieldList.h"

#include "model/ArchiveSupport.h"
#include "util/JsonView.h"

#include <QJsonDocument>

#include <mutex>

namespace drovel {
namespace {
// Making is rare and short: the open task's fields, once.
std::mutex &makingLock()
{
    // One lock serves all lists. As a function-local static it is created on first use, which C++
    // makes thread-safe.
    static std::mutex lock;
    return lock;
}
} // namespace

void CustomFieldList::dropSources() const
{
    m_compactJson = QByteArray();
    m_parsed.reset();
}

CustomFieldList &CustomFieldList::operator=(const CustomFieldList &other)
{
    if (this == &other)
        return *this;
    // optional() builds the other list's records first, so both lists then share the same record
    // objects and no source is copied.
    if (const auto &list = other.optional())
        return *this = *list;
    return *this = std::nullopt;
}

CustomFieldList &CustomFieldList::operator=(CustomFieldList &&other) noexcept
{
    if (this == &other)
        return *this;
    m_list = std::move(other.m_list);
    m_compactJson = std::move(other.m_compactJson);
    m_parsed = std::move(other.m_parsed);
    // The waiting flag moves along with the sources, so an unbuilt list stays unbuilt. The other
    // list is left absent and not waiting.
    m_waiting.store(other.m_waiting.load(std::memory_order_acquire), std::memory_order_relaxed);
    other.m_list.reset();
    other.dropSources();
    other.m_waiting.store(false, std::memory_order_relaxed);
    return *this;
}

CustomFieldList &CustomFieldList::operator=(List list)
{
    // The flag and the sources are cleared together; a flag left set would let make() add old
    // fields to the new list.
    m_waiting.store(false, std::memory_order_relaxed);
    dropSources();
    m_list = std::move(list);
    return *this;
}

CustomFieldList &CustomFieldList::operator=(std::nullopt_t)
{
    m_waiting.store(false, std::memory_order_relaxed);
    dropSources();
    m_list.reset();
    return *this;
}

CustomFieldList CustomFieldList::fromJson(const QJsonArray &fields)
{
    // Starts with a present, empty list, because make() writes through *m_list.
    CustomFieldList out(List{});
    if (!fields.isEmpty()) {
        out.m_parsed = std::make_unique<Parsed>(Parsed{fields, {}});
        out.m_waiting.store(true, std::memory_order_relaxed);
    }
    return out;
}

CustomFieldList CustomFieldList::fromJson(const json::ArrayView &fields)
{
    CustomFieldList out(List{});
    if (!fields.isEmpty()) {
        out.m_compactJson = fields.compactJson();
        out.m_waiting.store(true, std::memory_order_relaxed);
    }
    return out;
}

CustomFieldList CustomFieldList::fromArchive(const kit::ArchivedValue &fields)
{
    if (!fields.isArray())
        return std::nullopt;
    const QList<kit::ArchivedValue> elements = fields.elements();
    // The class names are checked now, since whether the list is absent must be known at once: one
    // foreign element refuses it all.
    for (const auto &e : elements) {
        const kit::KeyedUnarchiver coder(e);
        if (!coder.isValid() || coder.decodeString(archive::classKey) != CustomFields::archiveClass())
            return std::nullopt;
    }
    CustomFieldList out(List{});
    if (!elements.isEmpty()) {
        out.m_parsed = std::make_unique<Parsed>(Parsed{{}, fields});
        out.m_waiting.store(true, std::memory_order_relaxed);
    }
    return out;
}

const std::optional<CustomFieldList::List> &CustomFieldList::optional() const
{
    if (m_waiting.load(std::memory_order_acquire))
        make();
    return m_list;
}

// The list must be present: *m_list is undefined on an absent one.
CustomFieldList::List &CustomFieldList::records() const
{
    if (m_waiting.load(std::memory_order_acquire))
        make();
    return *m_list;
}

void CustomFieldList::make() const
{
    const std::lock_guard lock(makingLock());
    // Checked again under the lock, as another thread may have built the list while this one
    // waited.
    if (!m_waiting.load(std::memory_order_relaxed))
        return;
    if (m_parsed && !m_parsed->archived.isUndefined()) {
        // Checked to be field records when it was taken.
        *m_list = archive::recordList<CustomFields>(m_parsed->archived).value_or(List());
        dropSources();
        m_waiting.store(false, std::memory_order_release);
        return;
    }
    const QJsonArray json = m_parsed ? m_parsed->json : QJsonDocument::fromJson(m_compactJson).array();
    // Elements that are not objects, and fields whose dataType is not a task type, are dropped, so
    // the list can be shorter than its source.
    for (const auto &e : json) {
        if (!e.isObject())
            continue;
        auto field = CustomFields::initWithJSON(e.toObject());
        if (CustomFields::taskDataTypes().contains(field->dataType))
            m_list->append(field);
    }
    dropSources();
    // Cleared last, with release: a thread that reads false also sees the finished list.
    m_waiting.store(false, std::memory_order_release);
}

} // namespace drovel
