#include "model/CustomFieldList.h"

#include "model/ArchiveSupport.h"
#include "util/JsonView.h"

#include <QJsonDocument>

namespace drovel {

CustomFieldList &CustomFieldList::operator=(const CustomFieldList &other)
{
    if (this == &other)
        return *this;
    if (const auto &list = other.optional())
        return *this = *list;
    return *this = std::nullopt;
}

CustomFieldList &CustomFieldList::operator=(CustomFieldList &&other) noexcept
{
    if (this == &other)
        return *this;
    m_list = std::move(other.m_list);
    m_json = std::move(other.m_json);
    m_compactJson = std::move(other.m_compactJson);
    m_archived = std::move(other.m_archived);
    m_waiting.store(other.m_waiting.load(std::memory_order_acquire), std::memory_order_relaxed);
    other.m_list.reset();
    other.m_json = QJsonArray();
    other.m_compactJson = QByteArray();
    other.m_archived = kit::ArchivedValue();
    other.m_waiting.store(false, std::memory_order_relaxed);
    return *this;
}

CustomFieldList &CustomFieldList::operator=(List list)
{
    m_waiting.store(false, std::memory_order_relaxed);
    m_json = QJsonArray();
    m_compactJson = QByteArray();
    m_archived = kit::ArchivedValue();
    m_list = std::move(list);
    return *this;
}

CustomFieldList &CustomFieldList::operator=(std::nullopt_t)
{
    m_waiting.store(false, std::memory_order_relaxed);
    m_json = QJsonArray();
    m_compactJson = QByteArray();
    m_archived = kit::ArchivedValue();
    m_list.reset();
    return *this;
}

CustomFieldList CustomFieldList::fromJson(const QJsonArray &fields)
{
    CustomFieldList out(List{});
    if (!fields.isEmpty()) {
        out.m_json = fields;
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
    for (const auto &e : elements) {
        const kit::KeyedUnarchiver coder(e);
        if (!coder.isValid() || coder.decodeString(archive::classKey) != CustomFields::archiveClass())
            return std::nullopt;
    }
    CustomFieldList out(List{});
    if (!elements.isEmpty()) {
        out.m_archived = fields;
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

CustomFieldList::List &CustomFieldList::records() const
{
    if (m_waiting.load(std::memory_order_acquire))
        make();
    return *m_list;
}

void CustomFieldList::make() const
{
    const std::lock_guard lock(m_making);
    if (!m_waiting.load(std::memory_order_relaxed))
        return;
    if (!m_archived.isUndefined()) {
        // Checked to be field records when it was taken.
        *m_list = archive::recordList<CustomFields>(m_archived).value_or(List());
        m_archived = kit::ArchivedValue();
        m_waiting.store(false, std::memory_order_release);
        return;
    }
    if (!m_compactJson.isEmpty()) {
        m_json = QJsonDocument::fromJson(m_compactJson).array();
        m_compactJson = QByteArray();
    }
    for (const auto &e : std::as_const(m_json)) {
        if (!e.isObject())
            continue;
        auto field = CustomFields::initWithJSON(e.toObject());
        if (CustomFields::taskDataTypes().contains(field->dataType))
            m_list->append(field);
    }
    m_json = QJsonArray();
    m_waiting.store(false, std::memory_order_release);
}

} // namespace drovel
