#include "state/FilterStatus.h"

#include "state/ProfileArchive.h"

namespace drovel {
namespace {
const QString kRoot = QStringLiteral("root");
} // namespace

FilterStatus::FilterStatus(QString title, qint64 count, bool isSelected, bool isLocallySelected, qint64 layoutType)
    : title(std::move(title)), count(count), isSelected(isSelected), isLocallySelected(isLocallySelected),
      layoutType(layoutType)
{
}

FilterStatus::FilterStatus(const kit::KeyedUnarchiver &coder)
    : title(coder.decodeString(QStringLiteral("title"))),
      count(profile_archive::decodeNumber(coder, QStringLiteral("count")).value_or(0)),
      isSelected(coder.decodeBool(QStringLiteral("isSelected"))),
      isLocallySelected(coder.decodeBool(QStringLiteral("isLocallySelected"))),
      layoutType(profile_archive::decodeNumber(coder, QStringLiteral("layoutType")).value_or(0))
{
}

void FilterStatus::encode(kit::KeyedArchiver &coder) const
{
    // An absent value is simply not written.
    coder.encode(QStringLiteral("title"), title);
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
    QCborArray entries;
    for (const auto &entry : list) {
        kit::KeyedArchiver coder;
        if (entry)
            entry->encode(coder);
        entries.append(coder.map());
    }
    kit::KeyedArchiver root;
    root.encode(kRoot, QCborValue(entries));
    return root.encodedData();
}

std::optional<FilterStatus::List> FilterStatus::unarchivedList(const QByteArray &data)
{
    const kit::KeyedUnarchiver root(data);
    const QCborValue value = root.decodeValue(kRoot);
    if (!root.isValid() || !value.isArray())
        return std::nullopt;
    List list;
    for (const auto &e : value.toArray()) {
        if (!e.isMap())
            return std::nullopt;
        list << std::make_shared<FilterStatus>(kit::KeyedUnarchiver(e.toMap()));
    }
    return list;
}

} // namespace drovel
