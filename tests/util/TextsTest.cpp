/*
 * Checks the catalogue of interface texts and how each one finds its wording: an assigned text
 * first, else a lookup in the strings table of the stored language, else English. The language
 * comes from the shared user defaults and the tables from the bundle held by the shared singleton,
 * so a test sets both before it reads a text. A text keeps the wording of its first read, while
 * localized() looks its key up again on each call. The tests expect different languages from the
 * same texts, so each must begin with no text read and no language stored.
 */
#include "util/Texts.h"

#include "kit/core/Bundle.h"
#include "kit/core/UserDefaults.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
// A framework bundle of its own, with strings tables written by the test.
void useBundleWithTables(const QMap<QString, QJsonObject> &tables)
{
    const QString root = test::testHome() + QStringLiteral("/bundle");
    QDir().mkpath(root + QStringLiteral("/strings"));
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        QFile f(root + QStringLiteral("/strings/") + it.key() + QStringLiteral(".json"));
        // A failed assertion here ends only this helper, not the test that called it, which then
        // goes on with the bundle it had.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(it.value()).toJson());
    }
    // Made after the loop, when each file has been closed by its destructor and its table is fully
    // written.
    Singleton::shared().frameworkBundle = std::make_shared<kit::Bundle>(root);
}

// "OK" and "Alert" are absent on purpose, to show the fallback to English.
const QJsonObject french{{"Cancel", "Annuler"},
                         {"Accepting", "Acceptation"},
                         {"Zibo Token", "jeton Zibo"},
                         {"Pending", "En attente"}};
} // namespace

TEST(Texts, CatalogueShape)
{
    const auto catalogue = textCatalogue();
    ASSERT_EQ(catalogue.size(), 556u);
    QSet<QString> names, keys;
    int keyed = 0, ellipsis = 0;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const TextEntry &e = catalogue[i];
        // An entry's id is also its position, so inserting or moving one must keep the two in
        // step.
        EXPECT_EQ(std::size_t(e.id), i);
        names.insert(QString::fromLatin1(e.name));
        // An empty key marks a text with no server key: 556 - 492 = 64 of them.
        if (*e.serverKey) {
            ++keyed;
            keys.insert(QString::fromLatin1(e.serverKey));
        }
        ellipsis += e.kind == TextKind::Ellipsis;
    }
    EXPECT_EQ(names.size(), 556);
    EXPECT_EQ(keyed, 492);
    // One fewer than the keyed entries: exactly one key serves two texts. Adding or removing a
    // text means updating these totals.
    EXPECT_EQ(keys.size(), 491);
    EXPECT_EQ(ellipsis, 11);
}

TEST(Texts, EnglishWhenNoTableForTheLanguage)
{
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("xx"));
    // The texts are read while this array is built, so the language has to be stored before it.
    // Odd spacing, such as "InvalidZibo Token" and the leading blank of the navigation error, is
    // part of the expected wording.
    const struct {
        QString value, expected;
    } cases[] = {
        {okText(), "OK"},
        {acceptingText(), "Accepting..."},
        {invalidText(), "InvalidZibo Token"},
        {distanceText(), "Distance"},
        {distanceCapText(), "DISTANCE"},
        {resetText(), "Reset"},
        {resetCapText(), "RESET"},
        {navigationErrorText(), " app is not installed on your Phone. Continue navigation with default Navigation App?"},
        {identitySuccessText(), QString::fromUtf8("Your image identification is successful! You are “On Duty” now")},
        {otpMessageText(), QString::fromUtf8("Enter the OTP that you’ve received on the phone number you entered")},
        {pendingVerificationText(), QString::fromUtf8("Your account is being reviewed…")},
        {recordingAudioText(), QString::fromUtf8("Recording Audio…")},
        {unableToConnectText(), "Unable to connect with the server. Check your internet connection and try again."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, c.expected);
}

TEST(Texts, TranslatedWhereTheTableHasAnEntry)
{
    useBundleWithTables({{"fr", french}});
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("fr"));
    EXPECT_EQ(cancelText(), "Annuler");
    EXPECT_EQ(cancelStatusText(), "Annuler");
    // The table's key has no dots: "Accepting" is translated first and "..." is added after it.
    EXPECT_EQ(acceptingText(), "Acceptation...");
    // Only the "Zibo Token" part is looked up; the "Invalid" before it stays English.
    EXPECT_EQ(invalidText(), "Invalidjeton Zibo");
    EXPECT_EQ(pendingTasksText(), "En attente");
    EXPECT_EQ(okText(), "OK") << "no entry: English";
    EXPECT_EQ(localized(QStringLiteral("Alert")), "Alert");
}

TEST(Texts, LanguageCodeOrder)
{
    useBundleWithTables({{"fr", french}, {"de", QJsonObject{{"Cancel", "Abbrechen"}}}});
    auto &defaults = kit::UserDefaults::standard();
    const QString cancel = QStringLiteral("Cancel");
    EXPECT_EQ(localized(cancel), "Cancel") << "nothing stored: en";
    defaults.setString(keys::appLocale, QStringLiteral("de"));
    EXPECT_EQ(localized(cancel), "Abbrechen");
    defaults.setString(keys::locale, QStringLiteral("fr"));
    EXPECT_EQ(localized(cancel), "Annuler") << "locale before appLocale";
    defaults.setInteger(keys::locale, 3);
    EXPECT_EQ(localized(cancel), "Abbrechen") << "a locale that is not text is passed over";
    // An empty text still counts as a stored locale, so the lookup does not move on to the "de" in
    // appLocale as it did for the number.
    defaults.setString(keys::locale, QString());
    EXPECT_EQ(localized(cancel), "Cancel") << "an empty code gives English";
    // Joined to the tables' folder, this code would lead back to the French file; English shows
    // that it does not select a table.
    defaults.setString(keys::locale, QStringLiteral("../strings/fr"));
    EXPECT_EQ(localized(cancel), "Cancel");
    Singleton::shared().frameworkBundle.reset();
    defaults.setString(keys::locale, QStringLiteral("fr"));
    EXPECT_EQ(localized(cancel), "Cancel") << "no bundle: English";
}

TEST(Texts, FirstAccessFixesTheLanguage)
{
    useBundleWithTables({{"fr", french}});
    EXPECT_EQ(cancelText(), "Cancel");
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("fr"));
    EXPECT_EQ(cancelText(), "Cancel") << "read before the change keeps its language";
    // Both texts use the key "Cancel", yet each keeps its own first reading.
    EXPECT_EQ(cancelStatusText(), "Annuler") << "first read after the change";
}

TEST(Texts, AssignmentReplacesTheWholeText)
{
    useBundleWithTables({{"fr", french}});
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("fr"));
    assignText(TextId::acceptingText, QStringLiteral("On accepte"));
    EXPECT_EQ(acceptingText(), "On accepte") << "no ellipsis added";
    // A fresh lookup would now give the English wording, so the unchanged text shows that the
    // assignment holds.
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("en"));
    EXPECT_EQ(acceptingText(), "On accepte") << "no second lookup";
    assignText(TextId::routingNumberText, QStringLiteral("BSB"));
    EXPECT_EQ(routingNumberText(), "BSB");
}

TEST(Texts, ConcurrentFirstReadsAgree)
{
    useBundleWithTables({{"fr", french}});
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("fr"));
    QList<QThread *> threads;
    // Sized beforehand so that each thread writes only its own slot and the list never grows while
    // they run.
    QStringList seen(8);
    for (int i = 0; i < 8; ++i)
        threads << QThread::create([&seen, i] { seen[i] = acceptingText() + cancelText(); });
    // Started only once all are created, so that their first reads are likelier to overlap.
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // A QThread must have finished before it is deleted, and the results are read only after
        // every wait.
        t->wait();
        delete t;
    }
    for (const QString &s : seen)
        EXPECT_EQ(s, "Acceptation...Annuler");
}
