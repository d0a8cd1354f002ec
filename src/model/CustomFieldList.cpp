#include "model/CustomFieldList.h"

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
    m_waiting.store(other.m_waiting.load(std::memory_order_acquire), std::memory_order_relaxed);
    other.m_list.reset();
    other.m_json = QJsonArray();
    other.m_waiting.store(false, std::memory_order_relaxed);
    return *this;
}

CustomFieldList &CustomFieldList::operator=(List list)
{
    m_waiting.store(false, std::memory_order_relaxed);
    m_json = QJsonArray();
    m_list = std::move(list);
    return *this;
}

CustomFieldList &CustomFieldList::operator=(std::nullopt_t)
{
    m_waiting.store(false, std::memory_order_relaxed);
    m_json = QJsonArray();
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
