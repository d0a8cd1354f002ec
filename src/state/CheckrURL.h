#pragma once
#include <QJsonObject>
#include <QString>

namespace drovel {

// The three pages of the background-check consent, in the order they are shown.
class CheckrURL {
public:
    CheckrURL() = default;
    explicit CheckrURL(const QJsonObject &json);

    QString first;
    QString second;
    QString third;
};

} // namespace drovel
