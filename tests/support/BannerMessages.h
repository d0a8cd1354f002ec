/*
 * Puts a recorder in place of the app's message presenter, so a test can read which messages were
 * shown without a banner.
 */
#pragma once
#include "state/Singleton.h"
#include "widgets/MessageBanner.h"

#include <QList>
#include <QString>
#include <utility>

namespace drovel::test {

// Collects the banner's messages while alive.
struct BannerMessages {
    QList<std::pair<QString, ERROR_TYPE>> shown;
    BannerMessages()
    {
        // The presenter keeps this object's address, so the object must stay where it was built.
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE t) { shown << std::make_pair(m, t); });
    }
    ~BannerMessages() { Singleton::setMessagePresenter(&MessageBanner::show); }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &[text, type] : shown)
            out << text;
        return out;
    }
};

} // namespace drovel::test
