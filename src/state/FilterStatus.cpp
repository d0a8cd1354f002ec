/*
 * Stores one filter choice, or a list of them, as a keyed archive and reads it back.
 * archivedList() and unarchivedList() are a pair that meet at the same root key, while the
 * constructor and encode() do the same for the entries of one choice.
 */
#include "state/FilterStatus.h"

#include "model/ArchiveSupport.h"

namespace drovel {
namespace {
// Changing this key would make lists already stored under it unreadable.
const QString kRoot = QStringLiteral("root");
} // namespace

FilterStatus::FilterStatus(QString title, qint64 count, bool isSelected, bool isLocallySelected, qint64 layoutType)
    : title(std::move(title)), count(count), isSelected(isSelected), isLocallySelected(isLocallySelected),
      layoutType(layoutType)
{
}

FilterStatus::FilterStatus(const kit::KeyedUnarchiver &coder)
    : title(coder.decodeString(QStringLiteral("title"))),
      count(archive::integer(coder, QStringLiteral("count")).value_or(0)),
      isSelected(coder.decodeBool(QStringLiteral("isSelected"))),
      isLocallySelected(coder.decodeBool(QStringLiteral("isLocallySelected"))),
      layoutType(archive::integer(coder, QStringLiteral("layoutType")).value_or(0))
{
}

void FilterStatus::encode(kit::KeyedArchiver &coder) const
{
    // An absent value is simply not written.
    coder.encode(QStringLiteral("title"), title);
    // Tests for presence, not for the value, so a count of 0 is still written. A count left out
    // here comes back as 0, not as absent.
    if (count)
        coder.encode(QStringLiteral("count"), *count);
    if (isSelected)
        coder.encode(QStringLiteral("isSelected"), *isSelected);
    if (isLocallySelected)
        coder.encode(QStringLiteral("isLocallySelected"), *isLocallySelected);
    if (layoutType)
        coder.encode(QStringLiteral("layoutType"), *layoutType);
}

QByteArray FilterStatus::archivedList(const List &list)
{
    kit::KeyedArchiver root;
    root.encode(kRoot, archive::records(list));
    return root.encodedData();
}

std::optional<FilterStatus::List> FilterStatus::unarchivedList(const QByteArray &data)
{
    const kit::KeyedUnarchiver root(data);
    if (!root.isValid())
        return std::nullopt;
    return archive::recordList<FilterStatus>(root, kRoot);
}

} // namespace drovel
