#pragma once
#include "kit/core/KeyedArchiver.h"

#include <QJsonObject>
#include <QString>

namespace drovel {

// The agent's Stripe Connect payout account; status 1 means it is set up.
class StripeDetails {
public:
    StripeDetails() = default;
    explicit StripeDetails(const QJsonObject &json);
    explicit StripeDetails(const kit::KeyedUnarchiver &coder);

    QString country;
    QString currency;
    qint64 status = 0;

    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("StripeDetails"); }
};

} // namespace drovel
