#include "kit/core/Analytics.h"
#include "kit/core/Bundle.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/Paths.h"
#include <QFile>

#include <QObject>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(NotificationCenter, DeliversByNameAndForgetsDeadOwners)
{
    auto &center = kit::NotificationCenter::defaultCenter();
    int plain = 0;
    int qobject = 0;
    const int token = 0;
    center.addObserver(&token, QStringLiteral("jobResponse"), [&](const kit::Notification &n) {
        plain += n.userInfo.value("count").toInt();
    });
    {
        QObject owner;
        center.addObserver(&owner, QStringLiteral("jobResponse"), [&](const kit::Notification &) { ++qobject; });
        center.post(QStringLiteral("jobResponse"), {{"count", 2}});
        center.post(QStringLiteral("other"));
    }
    center.post(QStringLiteral("jobResponse"), {{"count", 3}});
    EXPECT_EQ(plain, 5);
    EXPECT_EQ(qobject, 1);
    center.removeObserver(&token);
    EXPECT_EQ(center.observerCount(QStringLiteral("jobResponse")), 0);
}

TEST(DateFormatter, UnicodePatternsInFixedLocaleAndZone)
{
    const QDateTime when = QDateTime(QDate(2024, 3, 9), QTime(23, 30, 5), Qt::UTC);
    struct Case { const char *pattern; const char *locale; const char *zone; const char *text; };
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "UTC", "2024-03-09 23:30:05"},
        {"yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "Asia/Kolkata", "2024-03-10 05:00:05"}, // crosses midnight
        {"hh:mm a", "en_US_POSIX", "UTC", "11:30 PM"},
        {"dd MMM yyyy", "fr", "UTC", "09 mars 2024"},
        {"EEE, d MMM", "en_US_POSIX", "America/New_York", "Sat, 9 Mar"},
    };
    for (const auto &c : cases) {
        kit::DateFormatter f(QString::fromLatin1(c.pattern), QString::fromLatin1(c.locale), QString::fromLatin1(c.zone));
        EXPECT_EQ(f.string(when), QString::fromUtf8(c.text)) << c.pattern << " " << c.zone;
    }
    kit::DateFormatter server(QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("en_US_POSIX"), QStringLiteral("Asia/Kolkata"));
    EXPECT_EQ(server.date(QStringLiteral("2024-03-10 05:00:05")), when);
    for (const char *bad : {"", "2024-03-10", "2024-03-10 05:00:05 trailing", "2024-13-40 99:99:99", "garbage"})
        EXPECT_FALSE(server.date(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Bundle, InfoValuesImagesAndMissingBundle)
{
    auto bundle = kit::Bundle::framework();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->infoValue("CFBundleIdentifier").toString(), "product.ferrowisk.Drovel");
    EXPECT_FALSE(bundle->infoValue("CFBundleShortVersionString").toString().isEmpty());
    EXPECT_EQ(kit::Bundle::withIdentifier("product.ferrowisk.Drovel"), bundle);
    EXPECT_EQ(kit::Bundle::withIdentifier("other"), nullptr);
    kit::Bundle missing(QStringLiteral(":/nothing-here"));
    EXPECT_TRUE(missing.info().isEmpty());
    EXPECT_TRUE(missing.image("x").isNull());
    EXPECT_TRUE(missing.stringsTable("en").isEmpty());
}

TEST(Device, DefaultsAndOverrides)
{
    EXPECT_FALSE(kit::Device::isPad());
    EXPECT_EQ(kit::Device::screenSize(), QSize(375, 812));
    kit::Device::setIdiom(kit::Device::Idiom::Pad);
    EXPECT_EQ(kit::Device::screenSize(), QSize(768, 1024));
    kit::Device::setBatteryLevel(0.42);
    EXPECT_DOUBLE_EQ(kit::Device::batteryLevel(), 0.42);
    kit::Device::setBatteryLevel(std::nullopt);
    const double real = kit::Device::batteryLevel();
    EXPECT_TRUE(real == -1.0 || (real >= 0 && real <= 1));
    kit::Device::vibrate();
    EXPECT_EQ(kit::Device::vibrationCount(), 1);
}

TEST(Analytics, RecordsEventsAndWritesJsonLinesWhenNotInMemory)
{
    kit::Analytics::logEvent("API_SUCCESS", {{"API", "fleet_login"}});
    kit::CrashReports::logCustomEvent("Login");
    kit::CrashReports::setUserIdentifier("17");
    ASSERT_EQ(kit::Analytics::events().size(), 1);
    EXPECT_EQ(kit::Analytics::events()[0].parameters.value("API").toString(), "fleet_login");
    EXPECT_EQ(kit::CrashReports::events().size(), 1);
    EXPECT_EQ(kit::CrashReports::userIdentifier(), "17");

    kit::Analytics::setMemoryOnly(false);
    kit::Analytics::logEvent("API_FAILURE", {{"API", "x"}});
    kit::Analytics::flush();
    QFile f(kit::Paths::library() + "/analytics.jsonl");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto line = QJsonDocument::fromJson(f.readLine()).object();
    EXPECT_EQ(line.value("event").toString(), "API_FAILURE");
}

TEST(Reachability, ForcedStateWinsAndAnnouncesChanges)
{
    auto &r = kit::Reachability::shared();
    int changes = 0;
    QObject::connect(&r, &kit::Reachability::reachabilityChanged, [&](bool) { ++changes; });
    r.force(false);
    EXPECT_FALSE(r.isReachable());
    r.force(false);
    r.force(true);
    EXPECT_TRUE(r.isReachable());
    EXPECT_EQ(changes, 2);
}
