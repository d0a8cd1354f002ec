#pragma once
#include "model/CustomFields.h"

#include "kit/core/ArchivedValue.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <atomic>
#include <memory>
#include <optional>

namespace drovel {
namespace json {
class ArrayView;
}

// A task's custom fields: absent, or a list of fields, used like an optional list.
//
// A task read from a reply keeps its fields' JSON and makes their records on first use: a day's
// list reads hundreds of tasks whose fields only the open task ever shows. A reply read in place
// leaves the fields as their compact JSON text, the smallest form to keep them in; a task read
// from the offline store keeps its archived list the same way. The first use may come from any
// thread; from then on every use sees the same records. Copying, archiving or changing the list
// makes the records first, so a copy shares what the source's records are.
class CustomFieldList {
public:
    using List = QList<CustomFieldsPtr>;

    CustomFieldList() = default;
    CustomFieldList(std::nullopt_t) {}
    CustomFieldList(List list) : m_list(std::move(list)) {}
    CustomFieldList(std::optional<List> list) : m_list(std::move(list)) {}
    CustomFieldList(const CustomFieldList &other) : m_list(other.optional()) {}
    // Moving passes the JSON or the archive on, records still unmade.
    CustomFieldList(CustomFieldList &&other) noexcept { *this = std::move(other); }
    CustomFieldList &operator=(const CustomFieldList &other);
    CustomFieldList &operator=(CustomFieldList &&other) noexcept;
    CustomFieldList &operator=(List list);
    CustomFieldList &operator=(std::nullopt_t);

    // The fields of a task's "custom_field" list, made on first use: each object becomes a field,
    // kept when a task keeps its data type.
    static CustomFieldList fromJson(const QJsonArray &fields);
    static CustomFieldList fromJson(const json::ArrayView &fields);
    // An archived list of field records, taken whole or not at all (archive::recordList): absent
    // when it is no list or holds anything but field records; the records are made on first use.
    static CustomFieldList fromArchive(const kit::ArchivedValue &fields);

    bool has_value() const { return m_list.has_value(); }
    explicit operator bool() const { return has_value(); }
    void reset() { *this = std::nullopt; }

    // Like std::optional: only for a list that is present.
    List &operator*() { return records(); }
    const List &operator*() const { return records(); }
    List *operator->() { return &records(); }
    const List *operator->() const { return &records(); }
    List value_or(List fallback) const { return has_value() ? records() : std::move(fallback); }
    const std::optional<List> &optional() const;

private:
    // What the records of a task not read in place wait to be made from.
    struct Parsed {
        QJsonArray json;
        kit::ArchivedValue archived;
    };

    List &records() const;
    void make() const;
    void dropSources() const;

    // Engaged from the start when the records wait for their JSON, so asking whether the list is
    // present never races with making them.
    mutable std::optional<List> m_list;
    // A day holds one list per task: the common wait (a reply read in place) is kept inline and
    // the rarer ones boxed, and one lock, taken only while records are made, serves every list.
    mutable QByteArray m_compactJson;
    mutable std::unique_ptr<Parsed> m_parsed;
    mutable std::atomic<bool> m_waiting{false};
};

} // namespace drovel
