// The sign-up template model: sections by data type, and the missing-field check.
#include "model/ChecklistData.h"
#include "model/CustomFields.h"
#include "signup/SignupModel.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "widgets/MessageBanner.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Checks how the sign-up template is turned into table sections and which mandatory fields are
// reported as missing. Tests build fields as JSON with the helper here, put them into a new agent
// in the singleton, and let SignupModel read them from there. Because the template lives in that
// shared agent, a model made earlier sees a template set later. The `extra` values are inserted
// last, so they replace defaults such as app_side "1".
QJsonObject field(const QString &type, const QString &name, bool required = true, const QJsonObject &extra = {})
{
    QJsonObject f{{"label", name}, {"display_name", name}, {"data_type", type}, {"app_side", "1"}, {"required", required ? 1 : 0}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        f.insert(it.key(), it.value());
    return f;
}

class SignupModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The banners are recorded in this fixture, so TearDown has to restore the ordinary
        // presenter before the fixture goes.
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { banners << message; });
    }
    void TearDown() override { Singleton::setMessagePresenter(&MessageBanner::show); }
    // Replaces the whole agent, so records obtained through at() before the call belong to the old
    // template.
    void setTemplate(const QJsonArray &fields, int teams = 0)
    {
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(
            QJsonObject{{"fleet_id", 1}, {"signup_template_data", fields}, {"is_team_enabled", teams}});
    }
    std::shared_ptr<CustomFields> at(int i) const { return SignupModel::templateFields().at(i); }
    QStringList banners;
};

TEST_F(SignupModelTest, SectionsFollowTheDataTypesAndKeepTheirFields)
{
    // Four fields and the teams flag give four sections: the BarcodeVerification field has no row,
    // DocumentWithExpiry shares the document kind, and the teams section comes last.
    setTemplate({field("Text", "a"), field("BarcodeVerification", "b"), field("DocumentWithExpiry", "c"),
                 field("Signature", "d")},
                1);
    SignupModel model;
    model.setUpSections();
    EXPECT_EQ(model.sections, (QList<DETAIL_SECTION>{DETAIL_SECTION::text, DETAIL_SECTION::document,
                                                     DETAIL_SECTION::Signature, DETAIL_SECTION::teams}));
    // The field without a row shifts nothing: the document section still shows field 2.
    EXPECT_EQ(model.fieldIndexes, (QList<int>{0, 2, 3, -1}));
    EXPECT_EQ(model.field(1)->label, "c");
    // The teams section has no template field behind it; its index is -1 and the lookup answers
    // null.
    EXPECT_EQ(model.field(3), nullptr);
    EXPECT_EQ(model.teamsSection(), 3);

    setTemplate({}, 1);
    SignupModel onlyTeams;
    onlyTeams.setUpSections();
    EXPECT_EQ(onlyTeams.sections, QList<DETAIL_SECTION>{DETAIL_SECTION::teams});
    // With no agent at all the model must yield no sections and report nothing missing.
    Singleton::shared().fleetDetails = nullptr;
    SignupModel none;
    none.setUpSections();
    EXPECT_TRUE(none.sections.isEmpty());
    EXPECT_TRUE(none.mandatoryFieldsMissing().isEmpty());
}

// The sign-up form shares the task's data-type table but has no rows for verification or
// conditional fields.
TEST_F(SignupModelTest, SectionKindsOfEveryDataType)
{
    using S = DETAIL_SECTION;
    // The match is exact in case and spelling: "Text" has a kind but "text" has none. An unknown
    // type such as "Hologram" gives no kind.
    const QList<QPair<QString, std::optional<S>>> kinds{
        {"Text", S::text}, {"Number", S::number}, {"Email", S::email}, {"Telephone", S::telephone}, {"URL", S::url},
        {"Date", S::date}, {"Date-Future", S::dateFuture}, {"Date-Past", S::datePast}, {"Date-Time", S::dateTime},
        {"Datetime-Future", S::dateTimeFuture}, {"Datetime-Past", S::dateTimePast}, {"Dropdown", S::dropdown},
        {"Checkbox", S::checkbox}, {"Checklist", S::checklist}, {"Table", S::table}, {"Barcode", S::customBarcode},
        {"BarcodeVerification", std::nullopt}, {"Image", S::customImage}, {"Document", S::document},
        {"DocumentWithExpiry", S::document}, {"Signature", S::Signature}, {"Audio", S::audio},
        {"Conditional-Dropdown", std::nullopt}, {"Conditional-Checkbox", std::nullopt}, {"text", std::nullopt},
        {"Hologram", std::nullopt}};
    for (const auto &[type, kind] : kinds)
        EXPECT_EQ(SignupModel::sectionKind(type), kind) << qPrintable(type);
}

TEST_F(SignupModelTest, MissingFieldsAreListedInTemplateOrder)
{
    // Filled has data, and Locked is passed over with app_side "0", while "2" still counts. Kit is
    // missing because its one item is unchecked, Agree because "false" is no consent, Licence
    // because "[]" is an empty list. Insurance is not required, yet a document added without an
    // expiry date gets it listed. The required signature is not reported here, and Optional may
    // stay empty.
    setTemplate({
        field("Text", "Filled", true, {{"data", "x"}}),
        field("Text", "Locked", true, {{"app_side", "0"}}),
        field("Dropdown", "Hidden shift", true, {{"app_side", "2"}}),
        field("Checklist", "Kit", true, {{"fleet_data", "[{\"id\":1,\"value\":\"Helmet\",\"check\":false}]"}}),
        field("Checkbox", "Agree", true, {{"data", "false"}}),
        field("Document", "Licence", true, {{"data", "[]"}, {"fleet_data", "[]"}}),
        field("DocumentWithExpiry", "Insurance", false, {{"fleet_data", "DocAdded"}, {"expiry_date", ""}}),
        field("Signature", "Sign", true),
        field("Number", "Optional", false),
    });
    SignupModel model;
    EXPECT_EQ(model.mandatoryFieldsMissing().toStdString(),
              "\nCustom Fields\n- Hidden shift\n- Kit\n- Agree\n- Licence\n- Insurance\n");
    EXPECT_TRUE(banners.isEmpty());
    // The "[]" of the document field was rewritten in the record itself.
    EXPECT_TRUE(at(5)->data.isEmpty());
    EXPECT_TRUE(at(5)->fleetData.isEmpty());
}

TEST_F(SignupModelTest, AnUploadStopsTheCheckWithItsBanner)
{
    setTemplate({field("Text", "A"), field("Text", "B"), field("Image", "Photo", true, {{"fleet_data", "Uploading"}})});
    SignupModel model;
    // The upload takes precedence: A and B are empty and required, but the result is the single
    // word "Uploading" and not a list, and the banner tells the agent to wait.
    EXPECT_EQ(model.mandatoryFieldsMissing(), "Uploading");
    EXPECT_EQ(banners, QStringList{"Please wait Image is uploading..."});
    EXPECT_FALSE(model.checkMandatoryFields());

    banners.clear();
    // The field already has an address in its data, but the upload in progress still stops the
    // check. The same model is used again and reads this new template from the singleton.
    setTemplate({field("Document", "Licence", true, {{"data", "https://s.example/a.pdf"}, {"fleet_data", "Doc Uploading"}})});
    EXPECT_EQ(model.mandatoryFieldsMissing(), "Uploading");
    EXPECT_EQ(banners, QStringList{"Please wait document is uploading..."});

    // A value in fleet_data alone is enough, with data left out; for the checkbox it has to be
    // "true".
    setTemplate({field("Text", "A", true, {{"fleet_data", "ok"}}), field("Checkbox", "B", true, {{"fleet_data", "true"}})});
    EXPECT_TRUE(model.checkMandatoryFields());
}

} // namespace
} // namespace drovel::test
