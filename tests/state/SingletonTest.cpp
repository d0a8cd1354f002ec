/*
 * Covers what the launch writes to the settings, how lookups fall back when a value is missing or
 * of the wrong type, and which server address is in force. Most tests call setUpOnLaunch or a
 * getter on the shared Singleton and then inspect the settings. The launch fills in defaults
 * without touching a stored preference, but it writes the server address anew. The last tests deal
 * with address rules, the loopback override and the map key.
 */
#include "state/ServerSettings.h"
#include "state/Singleton.h"

#include "kit/core/Bundle.h"
#include "kit/core/Device.h"
#include "kit/map/MapServices.h"
#include "kit/core/UserDefaults.h"

#include <gtest/gtest.h>

using drovel::Singleton;
using kit::UserDefaults;

namespace {
UserDefaults &defaults() { return UserDefaults::standard(); }
}

TEST(Singleton, FirstLaunchWritesEveryDefault)
{
    // The launch derives appLocale from the device language, so it is set before setUpOnLaunch
    // runs.
    kit::Device::setPreferredLanguage(kit::Device::Language{"fr", "", "FR"});
    auto &s = Singleton::shared();
    s.setUpOnLaunch();
    EXPECT_TRUE(s.fromSDK);
    EXPECT_EQ(defaults().string("applicationMode"), QString("DidFinishLaunch"));
    // The kind is checked beside the value, because a false answer alone would not show that a
    // boolean was really stored.
    EXPECT_EQ(defaults().kind("isHitInProgress"), UserDefaults::Kind::Boolean);
    EXPECT_FALSE(defaults().boolValue("isHitInProgress"));
    EXPECT_EQ(defaults().string("selectedServer"), drovel::ServerSettings::productionBaseAddress());
    EXPECT_EQ(defaults().string("deviceToken"), QString("NoDeviceToken"));
    EXPECT_TRUE(defaults().boolValue("skipOfBankDetails"));
    EXPECT_TRUE(defaults().boolValue("vibration"));
    EXPECT_TRUE(defaults().boolValue("trafficlayer"));
    EXPECT_EQ(defaults().string("useremail"), QString(""));
    for (const char *key : {"batteryUsage", "layoutType", "buttonCountOnTaskDetailToShow", "navigationMap", "mapStyle",
                            "userAvailableStatus"}) {
        // Presence is checked first, since 0 by itself would not prove that the launch wrote the
        // key.
        EXPECT_TRUE(defaults().contains(key)) << key;
        EXPECT_EQ(defaults().integer(key), 0) << key;
    }
    for (const char *key : {"fullTutorial", "onlyAssignedTutorial", "onlyNewTaskTutorial", "afterAcceptTutorial",
                            "newTaskTutorial", "allClearTutorial"}) {
        EXPECT_EQ(defaults().kind(key), UserDefaults::Kind::Boolean) << key;
        EXPECT_FALSE(defaults().boolValue(key)) << key;
    }
    EXPECT_FALSE(defaults().contains("locale")) << "the launch never writes the agent's choice";
    EXPECT_FALSE(defaults().contains("accessToken"));
}

TEST(Singleton, SecondLaunchKeepsSettingsButResetsTheServer)
{
    auto &s = Singleton::shared();
    s.setUpOnLaunch();
    // These three values stand for the three outcomes of a second launch: the preference stays,
    // the server address is overwritten, and the token is still returned.
    defaults().setBool("vibration", false);
    defaults().setString("selectedServer", "https://staging.example/");
    defaults().setString("accessToken", "abc");
    s.setUpOnLaunch();
    EXPECT_FALSE(defaults().boolValue("vibration"));
    EXPECT_EQ(defaults().string("selectedServer"), drovel::ServerSettings::productionBaseAddress());
    EXPECT_EQ(s.getAccessToken(), "abc");
}

TEST(Singleton, LanguageChoiceAtLaunch)
{
    // A null storedLocale means that the agent has made no choice.
    struct Case { std::optional<kit::Device::Language> device; const char *storedLocale; const char *expected; };
    // Region matters for some languages only: "pt" with BR gives "pt-BR", while "fr" with CA gives
    // plain "fr". Italian is taken with region IT but falls to "en" with CH. A script goes before
    // the region, so Hant with TW gives "zh-Hant". A stored choice of "de" beats a Japanese
    // device.
    const Case cases[] = {
        {kit::Device::Language{"pt", "", "BR"}, nullptr, "pt-BR"},
        {kit::Device::Language{"zh", "Hant", "TW"}, nullptr, "zh-Hant"},
        {kit::Device::Language{"fr", "", "CA"}, nullptr, "fr"},
        {kit::Device::Language{"it", "", "CH"}, nullptr, "en"},
        {kit::Device::Language{"it", "", "IT"}, nullptr, "it-IT"},
        {std::nullopt, nullptr, "en"},
        {kit::Device::Language{"ja", "", "JP"}, "de", "de"},
    };
    for (const auto &c : cases) {
        // Clears what the previous case left, as a leftover locale would win over the device
        // language of the next one.
        defaults().removeAll();
        if (c.storedLocale)
            defaults().setString("locale", c.storedLocale);
        kit::Device::setPreferredLanguage(c.device);
        Singleton::shared().setUpOnLaunch();
        EXPECT_EQ(defaults().string("appLocale"), QString(c.expected)) << c.expected;
        EXPECT_EQ(defaults().stringArray("AppleLanguages"), QStringList{c.expected});
    }
}

TEST(Singleton, LookupsFallBack)
{
    auto &s = Singleton::shared();
    // The lookup goes from locale to appLocale to "en". The steps below fill the lower level
    // first, so each change of the answer shows which level was used.
    EXPECT_EQ(s.getLanguageCode(), "en");
    EXPECT_EQ(s.getAccessToken(), "");
    EXPECT_EQ(s.getDeviceToken(), "NoDeviceToken");
    EXPECT_EQ(s.getVoipDeviceToken(), "NoDeviceToken");
    defaults().setString("appLocale", "es-CR");
    EXPECT_EQ(s.getLanguageCode(), "es-CR");
    defaults().setInteger("locale", 5); // not text: falls through
    EXPECT_EQ(s.getLanguageCode(), "es-CR");
    defaults().setString("locale", "de");
    EXPECT_EQ(s.getLanguageCode(), "de");
    EXPECT_EQ(s.currentLocale().language(), QLocale::German);
}

TEST(Singleton, BundleValuesAndTheirFallbacks)
{
    auto &s = Singleton::shared();
    EXPECT_EQ(s.frameworkBundleIdentifier(), QString("product.ferrowisk.Drovel"));
    EXPECT_NE(s.frameworkVersion(), "433");
    // A bundle that does not exist and a null pointer must both be survived: the version falls
    // back to "433", the identifier is absent and an image comes back null.
    s.frameworkBundle = std::make_shared<kit::Bundle>(QStringLiteral(":/no-such-bundle"));
    EXPECT_EQ(s.frameworkVersion(), "433");
    EXPECT_FALSE(s.frameworkBundleIdentifier().has_value());
    s.frameworkBundle.reset();
    EXPECT_EQ(s.frameworkVersion(), "433");
    EXPECT_TRUE(s.imageFromBundle("corruptedImage").isNull());
}

TEST(Singleton, InitialValues)
{
    auto &s = Singleton::shared();
    // The index starts at -1 because 0 would already name the first child.
    EXPECT_EQ(s.previousDropDownChildIndex, -1);
    EXPECT_TRUE(s.isLocationEnabled);
    EXPECT_TRUE(s.isOstrelMaps);
    EXPECT_FALSE(s.selectedTaskRelatedArray.has_value());
    EXPECT_EQ(s.walletDict.size(), 3);
    EXPECT_EQ(s.transactionDict.size(), 2);
    EXPECT_EQ(s.sortingTypeValuesAfterApplied, (QList<bool>{false, false}));
    EXPECT_FALSE(s.callId.isNull());
    EXPECT_EQ(&s, &Singleton::shared());
}

TEST(ServerSettings, ProductionAddressRulesAndLoopbackOverride)
{
    using drovel::ServerSettings;
    EXPECT_TRUE(ServerSettings::isValidProductionAddress("https://api.example.com/"));
    for (const char *bad : {"http://api.example.com/", "https://api.example.com", "ftp://x/", "https:///", "",
                            "https://user:pw@api.example.com/"})
        EXPECT_FALSE(ServerSettings::isValidProductionAddress(bad)) << bad;

    // The variable is used only if it passes the address rules. The http value is ignored and the
    // result still starts with https.
    qputenv("DROVEL_API_BASE", "http://insecure.example/");
    EXPECT_TRUE(ServerSettings::productionBaseAddress().startsWith("https://"));
    qputenv("DROVEL_API_BASE", "https://eu.platform.example/api/");
    EXPECT_EQ(ServerSettings::productionBaseAddress(), "https://eu.platform.example/api/");
    // The variable belongs to the whole process and would otherwise reach the tests that run
    // later.
    qunsetenv("DROVEL_API_BASE");

    // Plain http is accepted for the loopback host only, and a refused address returns false. Once
    // accepted, the override is what productionBaseAddress returns, although it is not https.
    EXPECT_FALSE(ServerSettings::setLoopbackOverride("http://evil.example/"));
    EXPECT_FALSE(ServerSettings::setLoopbackOverride("http://10.0.0.1/"));
    EXPECT_TRUE(ServerSettings::setLoopbackOverride("http://127.0.0.1:8080/"));
    EXPECT_EQ(ServerSettings::productionBaseAddress(), "http://127.0.0.1:8080/");
}

TEST(Singleton, MapKeyIsASettingWithTheBuiltInDefault)
{
    Singleton::shared().provideMapKitKey();
    EXPECT_EQ(kit::MapServices::apiKey(), "Qm7Sb6Bz9Ja3Gn4Zn0Wk7Vt3Oh9Bo6Ki4Iq8Bu8");
    // The setting takes precedence over the built-in key at the next call of provideMapKitKey.
    defaults().setString("mapKitKey", "configured-key");
    Singleton::shared().provideMapKitKey();
    EXPECT_EQ(kit::MapServices::apiKey(), "configured-key");
}
