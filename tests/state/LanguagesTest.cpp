/*
 * Checks the language entries parsed from JSON, the fixed dial-code and language tables, and the
 * list of regions. The tables are compared by size and by a few unusual entries, while the regions
 * are named in whatever language the device is set to beforehand.
 */
#include "util/CustomDictionaries.h"

#include "kit/core/Device.h"

#include <gtest/gtest.h>

using namespace drovel;

TEST(Languages, SupportedLanguageEntry)
{
    AllSupportedLanguages fr(QJsonObject{{"code", "fr"}, {"name", "French"}, {"local_name", "français"}});
    EXPECT_EQ(fr.code, "fr");
    EXPECT_EQ(fr.name, "French");
    EXPECT_EQ(fr.localName, "français");
    // A number is not converted to text here; the code stays empty.
    AllSupportedLanguages numeric(QJsonObject{{"code", 5}});
    EXPECT_EQ(numeric.code, "");
    AllSupportedLanguages empty{QJsonObject{}};
    EXPECT_TRUE(empty.code.isEmpty() && empty.name.isEmpty() && empty.localName.isEmpty());
}

TEST(Languages, Tables)
{
    const auto &dial = CustomDictionaries::countryDialCodes();
    EXPECT_EQ(dial.size(), 252);
    EXPECT_EQ(dial.value("IN"), "91");
    EXPECT_EQ(dial.value("AG"), "1-268");
    EXPECT_EQ(dial.value("JE"), "44-1534");
    // A lookup returns an empty text for an unknown key too, so contains is what shows that this
    // region is listed without a code.
    EXPECT_TRUE(dial.contains("AQ"));
    EXPECT_EQ(dial.value("AQ"), "");
    // Some codes carry spaces, and the lookup returns them unchanged.
    EXPECT_EQ(dial.value("GS"), "500 ");
    EXPECT_EQ(dial.value("HM"), " ");
    EXPECT_FALSE(dial.contains("in"));

    EXPECT_EQ(CustomDictionaries::languageCodes().size(), 27);
    EXPECT_EQ(CustomDictionaries::languageCodes().value(QStringLiteral("português (Brazil)")), "pt-BR");
    EXPECT_EQ(CustomDictionaries::languageName("zh-Hant"), QStringLiteral("中国（北京话）"));
    EXPECT_FALSE(CustomDictionaries::languageName("ar"));
}

TEST(Languages, RegionsInCodeOrderNamedInTheDeviceLanguage)
{
    // The language must be set before the regions are requested, because their names depend on it.
    kit::Device::setPreferredLanguage(kit::Device::Language{"de", "", "DE"});
    const auto regions = RegionLocale::locales();
    ASSERT_GT(regions.size(), 200);
    // The strict comparison also rules out duplicate country codes.
    for (int i = 1; i < regions.size(); ++i)
        EXPECT_LT(regions[i - 1].countryCode, regions[i].countryCode);
    const auto de = std::find_if(regions.begin(), regions.end(), [](const auto &r) { return r.countryCode == "DE"; });
    ASSERT_NE(de, regions.end());
    EXPECT_EQ(de->countryName, "Deutschland");
    EXPECT_EQ(carrierCountryCode(), "") << "no SIM here";
}
