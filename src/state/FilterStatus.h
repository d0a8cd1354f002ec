#pragma once
#include "kit/core/KeyedArchiver.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

// One choice of a task-list filter or sorting list, kept in the user defaults as a keyed archive.
class FilterStatus {
public:
    FilterStatus(QString title, qint64 count, bool isSelected, bool isLocallySelected, qint64 layoutType);
    // Every value comes back present: a missing or mistyped entry gives the empty text, 0 or false.
    explicit FilterStatus(const kit::KeyedUnarchiver &coder);

    QString title;
    std::optional<qint64> count;
    std::optional<bool> isSelected;
    // Ticked on the open filter screen, not yet applied.
    std::optional<bool> isLocallySelected;
    // The task-list layout in force when the choice was made.
    std::optional<qint64> layoutType;

    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("FilterStatus"); }

    using List = QList<std::shared_ptr<FilterStatus>>;
    static QByteArray archivedList(const List &list);
    // Absent when the data is not the archive of a list of choices.
    static std::optional<List> unarchivedList(const QByteArray &data);
};

} // namespace drovel
