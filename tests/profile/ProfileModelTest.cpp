// The profile model without a screen: password rules in their order, change detection, the save's
// parameters, the sign-up details' data and the log-out warning.
#include "profile/ProfileModel.h"

#include "model/CustomFields.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"

#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// Starts from an empty JSON object and sets just the three passwords, so a table row can state a
// whole record inline.
FleetInfoDetails passwords(const QString &oldPassword, const QString &newPassword, const QString &retyped)
{
    FleetInfoDetails record{QJsonObject()};
    record.oldPassword = oldPassword;
    record.newPassword = newPassword;
    record.retypePassword = retyped;
    return record;
}

// Stores the record it returns in the Singleton, so the caller's pointer and the session refer to
// one object until something else is stored there. Calling it again puts a new record with the
// same values in place, which gives a test or a loop turn a known start.
std::shared_ptr<FleetInfoDetails> sessionAgent()
{
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject{
        {"name", "Ana Lopez"}, {"phone", "+34600111222"}, {"tags", "night"}, {"fleet_id", 77},
        {"teams", QJsonArray{QJsonObject{{"team_id", 5}, {"team_name", "North"}}}}});
    Singleton::shared().fleetDetails = agent;
    return agent;
}

// An editable copy as the screen makes it from the session record.
FleetInfoDetails copyOf(const FleetInfoDetails &session)
{
    FleetInfoDetails copy{QJsonObject()};
    copy.name = session.name;
    copy.phone = session.phone;
    // The record made from an empty object already has a teams object, written through here
    // without a check, while the session's may be null and then gives no team name. The name is
    // copied, not the pointer: a shared teams object would carry an edit of the copy into the
    // session and hide the change from a comparison of the two.
    copy.teams->teamName = session.teams ? session.teams->teamName : std::nullopt;
    copy.tags = session.tags;
    return copy;
}

} // namespace

TEST(ProfileModel, ThePasswordRulesFailInTheirOrder)
{
    const QString six = "abcdef";
    const QString other = "uvwxyz";
    // One character over the limit; the last case of the table passes with 20.
    const QString twentyOne(21, QChar('p'));
    struct Case {
        FleetInfoDetails record;
        QString message;
        int row;
    };
    // The row is the one to mark: 5 for the old password, 6 for the new one, 7 for the retyped
    // one, and 0 when no rule is broken. Where two rules are broken, the expected message is that
    // of the one checked first, so reordering the checks in validatePasswords shows up here.
    const QList<Case> cases{
        // Only a new password: the old one's length is checked first.
        {passwords("", six, six), passwordTooShortText(), 5},
        {passwords(six, "abc", "abc"), passwordTooShortText(), 6},
        // Too short a new password wins over too long an old one.
        {passwords(twentyOne, "abc", "abc"), passwordTooShortText(), 6},
        {passwords(twentyOne, other, other), maximum20CharactersText(), 5},
        {passwords(six, twentyOne, twentyOne), maximum20CharactersText(), 6},
        {passwords(six, six, six), samePasswordText(), 6},
        {passwords(six, other, "uvwxy"), diffPasswordText(), 7},
        {passwords(six, QString(20, QChar('q')), QString(20, QChar('q'))), QString(), 0},
    };
    for (const Case &c : cases) {
        const auto check = ProfileModel::validatePasswords(c.record);
        // An empty message in the table stands for a valid record. The streamed sizes, old then
        // new, tell the cases apart on failure, for example 21/3.
        EXPECT_EQ(check.valid, c.message.isEmpty()) << c.record.oldPassword.size() << "/" << c.record.newPassword.size();
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.row, c.row);
    }
}

TEST(ProfileModel, ChangesAreTheFourFieldsOrATypedPassword)
{
    const auto session = sessionAgent();
    // The baseline: if an untouched copy already counted as changed, the cases below would pass
    // whatever they edit.
    EXPECT_FALSE(ProfileModel::hasProfileChanges(copyOf(*session), session.get()));

    // Each lambda touches one field, so a comparison that left a field out would fail at that
    // field. The phone case covers a value taken away instead of replaced, and the one-character
    // password counts as a change although it is too short to be saved.
    const QList<std::function<void(FleetInfoDetails &)>> changes{
        [](FleetInfoDetails &c) { c.name = "Ana María Lopez"; },
        [](FleetInfoDetails &c) { c.phone = std::nullopt; },
        [](FleetInfoDetails &c) { c.teams->teamName = "South"; },
        [](FleetInfoDetails &c) { c.tags = "day"; },
        [](FleetInfoDetails &c) { c.retypePassword = "x"; },
    };
    for (const auto &change : changes) {
        // A new copy each turn keeps an earlier change from making a later case pass.
        FleetInfoDetails copy = copyOf(*session);
        change(copy);
        EXPECT_TRUE(ProfileModel::hasProfileChanges(copy, session.get()));
    }
    // Without a session every value present is a change.
    EXPECT_TRUE(ProfileModel::hasProfileChanges(copyOf(*session), nullptr));
}

TEST(ProfileModel, TheNameSplitsIntoAFirstWordAndTheRestJoinedBySingleSpaces)
{
    // Outer spaces go and inner runs shrink to one: "  Ana   María  Lopez " gives "Ana" and "María
    // Lopez". A single word leaves the last name empty, and a name of spaces leaves both parts
    // empty.
    const QList<std::tuple<QString, QString, QString>> cases{
        {"Ana María Lopez", "Ana", "María Lopez"},
        {"  Ana   María  Lopez ", "Ana", "María Lopez"},
        {"Ana", "Ana", ""},
        {"   ", "", ""},
    };
    for (const auto &[name, first, last] : cases) {
        const auto parts = ProfileModel::splitName(name);
        EXPECT_EQ(parts.firstName, first) << name.toStdString();
        EXPECT_EQ(parts.lastName, last) << name.toStdString();
    }
}

TEST(ProfileModel, TheSaveSendsTheEditsTheZoneAndTheTokens)
{
    const auto session = sessionAgent();
    // saveParameters takes the token from SessionSecrets, not from the copy, so it has to be
    // stored before the call.
    SessionSecrets::setAccessToken("session-token");
    FleetInfoDetails copy = copyOf(*session);
    // The leading and the doubled space tell the two uses of the name apart: username goes out
    // exactly as typed, while the first and last name come from the split.
    copy.name = " Ana  María Lopez";
    copy.oldPassword = "old-secret";
    copy.newPassword = "new-secret";
    copy.retypePassword = "new-secret";

    // The offset is 5 hours 30 minutes east, 330 minutes. The parameter is in minutes with the
    // sign turned, so it is -330 here and 240 for the zone four hours west further down.
    const QDateTime east(QDate(2026, 12, 14), QTime(9, 0), QTimeZone(5 * 3600 + 1800));
    const QJsonObject sent = ProfileModel::saveParameters(copy, east);
    EXPECT_EQ(sent.value("access_token").toString(), "session-token");
    EXPECT_EQ(sent.value("username").toString(), " Ana  María Lopez");
    EXPECT_EQ(sent.value("first_name").toString(), "Ana");
    EXPECT_EQ(sent.value("last_name").toString(), "María Lopez");
    EXPECT_EQ(sent.value("phone").toString(), "+34600111222");
    EXPECT_EQ(sent.value("team").toString(), "North");
    EXPECT_EQ(sent.value("tags").toString(), "night");
    EXPECT_EQ(sent.value("old_password").toString(), "old-secret");
    EXPECT_EQ(sent.value("new_password").toString(), "new-secret");
    // The retyped password serves the comparison on the device and is not sent.
    EXPECT_FALSE(sent.contains("retype_password"));
    EXPECT_EQ(sent.value("timezone").toInteger(), -330);
    // Both token fields fall back to this text while the defaults hold no token, so these checks
    // must run before the tokens are stored below.
    EXPECT_EQ(sent.value("device_token").toString(), "NoDeviceToken");
    EXPECT_EQ(sent.value("voice_token").toString(), "NoDeviceToken");
    EXPECT_EQ(sent.value("device_type").toString(), "3");

    const QDateTime west(QDate(2026, 12, 14), QTime(9, 0), QTimeZone(-4 * 3600));
    kit::UserDefaults::standard().setString(keys::deviceToken, "push-token");
    kit::UserDefaults::standard().setString(keys::voipDeviceToken, "voip-token");
    // A field without a value leaves its key out of the request altogether, instead of sending an
    // empty string. The name accounts for three of the keys checked: username, first_name and
    // last_name.
    FleetInfoDetails blank{QJsonObject()};
    blank.name = std::nullopt;
    blank.phone = std::nullopt;
    blank.teams->teamName = std::nullopt;
    blank.tags = std::nullopt;
    const QJsonObject bare = ProfileModel::saveParameters(blank, west);
    EXPECT_EQ(bare.value("timezone").toInteger(), 240);
    EXPECT_EQ(bare.value("device_token").toString(), "push-token");
    EXPECT_EQ(bare.value("voice_token").toString(), "voip-token");
    for (const char *absent : {"username", "first_name", "last_name", "phone", "team", "tags"})
        EXPECT_FALSE(bare.contains(absent)) << absent;
    EXPECT_EQ(bare.value("old_password").toString(), "");
}

TEST(ProfileModel, ASavedEditReachesTheSessionOnlyThroughAChangedCopy)
{
    const auto before = sessionAgent();
    FleetInfoDetails copy = copyOf(*before);
    // The spaces around the name are dropped when it is stored in the session.
    copy.name = "  Ana Lopez Ruiz ";
    copy.teams->teamName = "South";
    ProfileModel::applySavedEdits(copy);

    // Loaded again because applySavedEdits stores another record; the pointer in before still
    // leads to the old one.
    const auto after = Singleton::shared().fleetDetails.load();
    EXPECT_EQ(after->name, "Ana Lopez Ruiz");
    EXPECT_EQ(after->teams->teamName, "South");
    // The copy was made without a team id, so the 5 shows that the new name went into the
    // session's own team data and the copy's team did not replace it.
    EXPECT_EQ(after->teams->teamId, 5);
    // The record the screen was given still reads as it was.
    EXPECT_EQ(before->name, "Ana Lopez");
    // The team hangs on a pointer that a plain copy of the record would share. The old name here
    // shows that the team object was copied too before the edit went in.
    EXPECT_EQ(before->teams->teamName, "North");
}

TEST(ProfileModel, AnEmptyTokenInTheReplyKeepsTheStoredOne)
{
    sessionAgent();
    SessionSecrets::setAccessToken("kept-token");
    // The empty token is passed over, but the rest of the data still counts: the image address
    // reaches the session.
    ProfileModel::applyEditProfileData({{"status", 200}, {"data", QJsonObject{{"access_token", ""}, {"fleetImage", "http://127.0.0.1/p.jpg"}}}});
    EXPECT_EQ(SessionSecrets::accessToken(), "kept-token");
    EXPECT_EQ(Singleton::shared().fleetDetails->fleetImage, "http://127.0.0.1/p.jpg");
    ProfileModel::applyEditProfileData({{"status", 200}, {"data", QJsonObject{{"access_token", "fresh-token"}}}});
    EXPECT_EQ(SessionSecrets::accessToken(), "fresh-token");
    // Here data is a string instead of an object; the reply is taken without touching the token.
    ProfileModel::applyEditProfileData({{"status", 200}, {"data", "fresh"}});
    EXPECT_EQ(SessionSecrets::accessToken(), "fresh-token");
}

TEST(ProfileModel, TheSignupDetailsDecideEditingAndTheTemplateName)
{
    // The last entry is no object and is skipped, so these three items make two fields.
    const QJsonArray items{QJsonObject{{"label", "Plate"}, {"data_type", "Text"}, {"data", "KL-07"}},
                           QJsonObject{{"label", "Years"}, {"data_type", "Number"}, {"data", "6"}}, "junk"};
    struct Case {
        QJsonValue editable;
        QJsonValue templateItems; // undefined: no key
        qint64 isEditable;
        std::optional<QString> templateName;
        int fields;
    };
    // With an items key, the result is the template's name when the record ends up with isEditable
    // at 1, and an empty string otherwise. An empty array counts as present and empties the list.
    // Without the key the result is nullopt and the list stays as it was, which the table writes
    // as -1.
    const QList<Case> cases{
        {"1", items, 1, "Agent details", 2},
        {0, items, 0, "", 2},
        {"yes", items, 3, "", 2}, // not a number: the record keeps its value
        {1, QJsonArray(), 1, "Agent details", 0},
        {1, QJsonValue(QJsonValue::Undefined), 1, std::nullopt, -1},
    };
    for (const Case &c : cases) {
        auto agent = sessionAgent();
        auto changed = std::make_shared<FleetInfoDetails>(*agent);
        // The value 3 differs from what the replies set, 0 or 1, so a value left alone can be
        // recognised. The list of one entry does the same for the fields, as the items give two or
        // none.
        changed->isEditable = 3;
        changed->signup_template_data = QList<std::shared_ptr<CustomFields>>{std::make_shared<CustomFields>(QJsonObject())};
        Singleton::shared().fleetDetails = changed;

        QJsonObject data{{"is_editable", c.editable}, {"is_team_enabled", "1"}, {"signup_template_name", "Agent details"}};
        if (!c.templateItems.isUndefined())
            data.insert("signup_template_items", c.templateItems);
        EXPECT_EQ(ProfileModel::applySignupFleetData(data), c.templateName) << c.editable.toVariant().toString().toStdString();
        const auto after = Singleton::shared().fleetDetails.load();
        EXPECT_EQ(after->isEditable, c.isEditable);
        EXPECT_EQ(after->isTeamEnabled, 1);
        // For -1 the expected size is 1, the entry put in before the call.
        EXPECT_EQ(after->signup_template_data->size(), c.fields < 0 ? 1 : c.fields);
    }
}

TEST(ProfileModel, TheUnsyncedWarningNamesTheTaskWordInEnglishOnly)
{
    // English puts the word in front of "(s)", and an empty word becomes "Task". For another
    // language the word is ignored and the fixed text is returned.
    EXPECT_EQ(ProfileModel::unsyncedWarning("en", "Delivery"),
              "Some Delivery(s) are unsynced. If you logout then data will be lost.");
    EXPECT_EQ(ProfileModel::unsyncedWarning("en", ""), "Some Task(s) are unsynced. If you logout then data will be lost.");
    EXPECT_EQ(ProfileModel::unsyncedWarning("fr", "Delivery"), someTaskUnsyncedText());
}
