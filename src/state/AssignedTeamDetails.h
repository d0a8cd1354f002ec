#pragma once
#include "kit/core/KeyedArchiver.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace drovel {

// The agent's team. Made only from JSON or from an archive.
class AssignedTeamDetails {
public:
    explicit AssignedTeamDetails(const QJsonObject &json);
    explicit AssignedTeamDetails(const kit::KeyedUnarchiver &coder);

    std::optional<qint64> teamId = 0;
    std::optional<QString> teamName = QString();
    QString tagName;

    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("AssignedTeamDetails"); }
};

} // namespace drovel
