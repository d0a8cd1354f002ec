/*
 * Exercises the rules that decide what an agent may or must do next on a task: one-time codes,
 * editable fields, barcodes, automatic arrival, chat, recorded audio, status titles and the order
 * of tasks in a group. The tests build tasks and profiles from small JSON texts, put them into the
 * shared Singleton and ask it, or its static functions, for the answer. The agent's position comes
 * from a replaceable fix source, with the last location in the user defaults behind it. Several
 * tests first ask with no profile, task or position set, so those checks have to stay ahead of the
 * setup that follows them.
 */
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "kit/core/Paths.h"
#include "kit/core/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TaskPtr task(const char *json)
{
    return TasksAssignedToDate::initWithJSON(obj(json));
}

// A task with the workflow rules given as "label": value pairs.
TaskPtr taskWithRules(qint64 status, const QJsonObject &rules, QJsonObject extra = {})
{
    QJsonArray list;
    for (auto it = rules.begin(); it != rules.end(); ++it)
        list.append(QJsonObject{{"label", it.key()}, {"value", it.value()}});
    // The rule list is merged into the fields the extra JSON already has, so a case can join rules
    // with a flag such as verify_barcode_at_delivery. A rule list or job_status given in the extra
    // JSON is replaced.
    QJsonObject fields = extra.value("fields").toObject();
    fields.insert("app_optional_fields", list);
    extra.insert("fields", fields);
    extra.insert("job_status", status);
    return TasksAssignedToDate::initWithJSON(extra);
}

// Puts the profile straight into the session without installAsSessionProfile, so the open task and
// the taxi flag stay as they are.
void useProfile(const char *json)
{
    Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(obj(json));
}

// The session's profile is immutable: a change installs a changed copy.
void changeProfile(const std::function<void(FleetInfoDetails &)> &change)
{
    // Copies the current profile, so whatever the change does not touch keeps its value. A profile
    // must already be set, because the pointer is dereferenced without a check.
    auto changed = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails);
    change(*changed);
    Singleton::shared().fleetDetails = changed;
}

// An empty fix stands for an agent without a live position. The source holds its own copy of the
// fix and answers with it until the next call replaces it.
void agentAt(std::optional<QGeoCoordinate> fix)
{
    AgentPosition::setCurrentFixSource([fix] { return fix; });
}
} // namespace

TEST(Workflow, OneTimeCodeBeforeTheNextStatus)
{
    auto &s = Singleton::shared();
    const auto started = taskWithRules(1, {{"arrived", 1}}, obj(R"({"is_otp_generated": 1})"));
    // Empties the slot of the arrived rule while the rule stays in the task's list. The next
    // status must still come out as arrived (4), as the check with the profile below shows.
    started->setRuleValue(&TasksAssignedToDate::arrivedOptionalField, std::nullopt);
    EXPECT_FALSE(s.isOTPRequiredForNextStatus(*started)) << "no profile";

    useProfile(R"({"customer_otp_service": 1, "verify_otp_before_job_status": 4})");
    EXPECT_TRUE(s.isOTPRequiredForNextStatus(*started)) << "next is arrived (4)";
    EXPECT_FALSE(s.isOTPRequiredForNextTaxiStatus(*started)) << "taxi: next is successful (2)";

    // The same assigned task has two next statuses: started (1) in the normal flow and arrived (4)
    // in the taxi flow. A profile that asks for the code before 1 therefore concerns the normal
    // flow alone, and one that asks before 4 concerns the taxi flow.
    useProfile(R"({"customer_otp_service": 1, "verify_otp_before_job_status": 1})");
    const auto assigned = taskWithRules(0, {{"accept", 2}}, obj(R"({"is_otp_generated": 1})"));
    EXPECT_TRUE(s.isOTPRequiredForNextStatus(*assigned));
    EXPECT_FALSE(s.isOTPRequiredForNextTaxiStatus(*assigned)) << "taxi: next is arrived (4)";
    useProfile(R"({"customer_otp_service": 1, "verify_otp_before_job_status": 4})");
    EXPECT_TRUE(s.isOTPRequiredForNextTaxiStatus(*assigned));

    // With no rules listed, an accepted task (7) goes to 1 and an arrived one (4) goes to 2, while
    // 2 and 12 lead to no status that asks for a code. The first row has no code generated, so
    // nothing is asked for whatever the profile says.
    const struct {
        qint64 status;
        qint64 otpGenerated;
        std::optional<qint64> next; // the status a code is asked for, in the normal flow
    } cases[] = {{1, 0, std::nullopt}, {2, 1, std::nullopt}, {7, 1, 1}, {4, 1, 2}, {12, 1, std::nullopt}};
    for (const auto &c : cases) {
        const auto t = taskWithRules(c.status, {}, QJsonObject{{"is_otp_generated", c.otpGenerated}});
        for (qint64 asked : {1, 2, 4, 7}) {
            // Only the asked status changes; customer_otp_service stays 1 from the profile set
            // above the table.
            changeProfile([asked](FleetInfoDetails &p) { p.verifyOtpBeforeJobStatus = asked; });
            // An empty next equals no number, so such a row expects false for all four asked
            // statuses. For status 4 only the round with 2 expects true.
            EXPECT_EQ(s.isOTPRequiredForNextStatus(*t), c.next == asked) << c.status << " " << asked;
        }
    }
    const auto noStatus = task(R"({"is_otp_generated": 1})");
    EXPECT_FALSE(s.isOTPRequiredForNextStatus(*noStatus));
}

TEST(Workflow, CustomFieldEditability)
{
    // Fields meant for before the start are open on an accepted task (7), and on an assigned one
    // (0) only in the row where accept is 2. The other fields open on arrival (4), or already at 1
    // when there is no arrived step. Finished (2) and cancelled (9) tasks keep both kinds locked.
    const struct {
        qint64 status, arrived, accept;
        bool beforeStart, editable;
    } cases[] = {
        {0, 1, 1, true, false}, {0, 1, 2, true, true},  {0, 1, 2, false, false}, {7, 1, 1, true, true},
        {7, 1, 1, false, false}, {1, 1, 1, false, false}, {1, 0, 1, false, true}, {1, 0, 1, true, false},
        {4, 1, 1, false, true},  {4, 1, 1, true, false},  {2, 0, 2, false, false}, {9, 0, 2, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Singleton::isCustomFieldEditableAtStatus(c.status, c.arrived, c.accept, c.beforeStart), c.editable)
            << c.status << " " << c.arrived << " " << c.accept << " " << c.beforeStart;
}

TEST(Workflow, DeliveryBarcode)
{
    auto &s = Singleton::shared();
    const QJsonObject verify = obj(R"({"fields": {"verify_barcode_at_delivery": 1}})");
    EXPECT_FALSE(s.needsBarcodeVerification(*taskWithRules(4, {}, verify))) << "no profile";
    useProfile(R"({"automatic_barcode": 1})");
    // A started task (1) needs the barcode at once when it has no arrived step, whether the rule
    // is 0 or not listed. With arrived at 1 the check waits until status 4. Assigned (0) and
    // successful (2) tasks need none, even with the delivery flag set.
    const struct {
        qint64 status;
        QJsonObject rules;
        bool needed;
    } cases[] = {
        {1, {{"arrived", 1}}, false}, {1, {{"arrived", 0}}, true}, {1, {}, true},
        {4, {{"arrived", 1}}, true},  {0, {}, false},              {2, {}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s.needsBarcodeVerification(*taskWithRules(c.status, c.rules, verify)), c.needed) << c.status;
    // Each line takes away one condition: first the delivery flag on the task, then the task's
    // status.
    EXPECT_FALSE(s.needsBarcodeVerification(*taskWithRules(4, {})));
    EXPECT_FALSE(s.needsBarcodeVerification(*task(R"({"fields": {"verify_barcode_at_delivery": 1}})")));
}

TEST(Workflow, AutomaticArrivalRange)
{
    const QGeoCoordinate point(40.4203, -3.7058);
    const QJsonObject at = obj(R"({"job_type": 1, "job_latitude": "40.4203", "job_longitude": "-3.7058"})");
    const auto inRange = taskWithRules(1, {{"arrived", 1}, {"auto_arrival_distance", 100}}, at);
    EXPECT_FALSE(Singleton::isInAutoArrivalRange(*inRange)) << "no position";

    agentAt(point.atDistanceAndAzimuth(99.9, 45));
    EXPECT_TRUE(Singleton::isInAutoArrivalRange(*inRange));
    // The other tests' distances are cut to whole metres, and 100.5 would be cut to 100. It still
    // has to be out of range of a limit of 100, so a comparison on cut metres that lets an equal
    // value through fails here.
    agentAt(point.atDistanceAndAzimuth(100.5, 45));
    EXPECT_FALSE(Singleton::isInAutoArrivalRange(*inRange));
    agentAt(point);
    EXPECT_TRUE(Singleton::isInAutoArrivalRange(*inRange));

    const auto noArrivedStep = taskWithRules(1, {{"arrived", 0}, {"auto_arrival_distance", 100}}, at);
    EXPECT_FALSE(Singleton::isInAutoArrivalRange(*noArrivedStep));
    EXPECT_TRUE(Singleton::isInTaxiAutoArrivalRange(*noArrivedStep)) << "the taxi flow only needs the rule listed";
    // The agent still stands on the point itself, so it is the rules and not the distance that say
    // no. A limit of -1 and a limit that is not listed both leave automatic arrival off.
    EXPECT_FALSE(Singleton::isInAutoArrivalRange(*taskWithRules(1, {{"arrived", 1}, {"auto_arrival_distance", -1}}, at)));
    EXPECT_FALSE(Singleton::isInAutoArrivalRange(*taskWithRules(1, {{"arrived", 1}}, at)));
    const auto unlisted = taskWithRules(1, {{"arrived", 1}}, at);
    unlisted->setRuleValue(&TasksAssignedToDate::autoArriveOptionalField, 100);
    EXPECT_FALSE(Singleton::isInAutoArrivalRange(*unlisted)) << "a slot value without the rule in the list";
    EXPECT_FALSE(Singleton::isInAutoArrivalRange(*task(R"({"job_status": 1})")));

    // A pickup is measured to its pickup point; a task without coordinates is never in range.
    const auto pickup = taskWithRules(1, {{"arrived", 1}, {"auto_arrival_distance", 100}},
                                      obj(R"({"job_type": 0, "job_pickup_latitude": "40.4203",
                                              "job_pickup_longitude": "-3.7058", "job_latitude": "1"})"));
    EXPECT_TRUE(Singleton::isInAutoArrivalRange(*pickup));
    // The limit of 100,000,000 metres is longer than any distance on Earth, and the agent is put
    // at 0, 0. A reader that took missing coordinates for zeros would find the task in range.
    const auto nowhere = taskWithRules(1, {{"arrived", 1}, {"auto_arrival_distance", 100000000}}, obj(R"({"job_type": 1})"));
    agentAt(QGeoCoordinate(0, 0));
    EXPECT_FALSE(Singleton::isInAutoArrivalRange(*nowhere));
}

TEST(Workflow, DistanceFromTheAgentAnywhereOnEarth)
{
    // The latitude is read as far as it is a number, so the blank in front and the letters behind
    // do not matter and it counts as -33.9249. A text that does not begin with a number, such as
    // "north" below, gives no distance.
    const auto t = task(R"({"job_type": 1, "job_latitude": " -33.9249abc", "job_longitude": "18.4241"})");
    EXPECT_FALSE(Singleton::distanceToTask(*t)) << "no position at all";

    const QGeoCoordinate capeTown(-33.9249, 18.4241);
    agentAt(capeTown.atDistanceAndAzimuth(1234.9, 90));
    EXPECT_EQ(Singleton::distanceToTask(*t), 1234) << "a fix south of the equator is used, cut to whole metres";

    agentAt(std::nullopt);
    // Without a live fix the last stored location is used, and its coordinates may be text or
    // numbers. The 0.01 degrees of longitude between the two points come to roughly 920 metres
    // here.
    kit::UserDefaults::standard().setDictionary(keys::lastUserLocation,
                                                {{"latitude", "-33.9249"}, {"longitude", 18.4341}});
    // The tolerance of 1 allows for the result being cut to whole metres while the expected
    // distance keeps its fraction.
    EXPECT_NEAR(double(*Singleton::distanceToTask(*t)), capeTown.distanceTo(QGeoCoordinate(-33.9249, 18.4341)), 1);

    EXPECT_FALSE(Singleton::distanceToTask(*task(R"({"job_type": 1, "job_latitude": "north"})")));
}

TEST(Workflow, ChatVideoCachingAndFieldValues)
{
    auto &s = Singleton::shared();
    EXPECT_FALSE(s.isCustomerChatEnabled());
    EXPECT_FALSE(s.isVideoCallEnabled());
    EXPECT_FALSE(s.isAppCachingEnabled(42));

    useProfile(R"({"zibo_chat": 1, "is_video_enabled": 1, "user_id": 42, "is_merchant": 0})");
    EXPECT_TRUE(s.isVideoCallEnabled());
    EXPECT_FALSE(s.isCustomerChatEnabled()) << "no open task";
    // Under this profile a task created by 4 has chat as it is, and one created by 7 only when its
    // extras name a customer. Each row replaces the open task, since the question is asked of the
    // session and not of a task passed in.
    const struct {
        const char *json;
        bool chat;
    } chats[] = {
        {R"({"created_by": 4})", true},
        {R"({"created_by": 7, "fields": {"extras": {"job_additional_info": {"vesk_customer_id": "C1"}}}})", true},
        {R"({"created_by": 7})", false},
        {R"({"created_by": 1})", false},
    };
    for (const auto &c : chats) {
        s.selectedTaskDetails = task(c.json);
        EXPECT_EQ(s.isCustomerChatEnabled(), c.chat) << c.json;
    }

    // Asked before the setting is turned on, with the right user and a merchant flag of 0, so the
    // setting alone decides. Afterwards the user id has to match too: 43 and no id are both
    // refused.
    EXPECT_FALSE(s.isAppCachingEnabled(42)) << "caching is off in the settings";
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    EXPECT_TRUE(s.isAppCachingEnabled(42));
    EXPECT_FALSE(s.isAppCachingEnabled(43));
    EXPECT_FALSE(s.isAppCachingEnabled(std::nullopt));
    changeProfile([](FleetInfoDetails &p) { p.is_merchant.reset(); });
    EXPECT_FALSE(s.isAppCachingEnabled(42)) << "the merchant flag must be present and 0";

    // A field with no value reads as empty text, and fleetData wins over data once it is set. The
    // order of the steps matters, since data keeps "abc" while fleetData is added.
    CustomFields field(QJsonObject{});
    EXPECT_EQ(Singleton::customFieldValue(field), "");
    field.data = "abc";
    EXPECT_EQ(Singleton::customFieldValue(field), "abc");
    field.fleetData = "xyz";
    EXPECT_EQ(Singleton::customFieldValue(field), "xyz");
}

TEST(Workflow, RecordedAudioOfACustomField)
{
    auto &s = Singleton::shared();
    EXPECT_FALSE(s.localAudioFileURL(0)) << "no open task";
    s.selectedTaskDetails = task(R"({"fields": {"custom_field": [
        {"label": "note", "data_type": "Audio"}, {"label": "other", "data_type": "Audio"}]}})");
    ASSERT_EQ(s.selectedTaskDetails->customFieldArray->size(), 2);
    EXPECT_FALSE(s.localAudioFileURL(0)) << "nothing recorded";
    // An index past the end or below zero gives no URL, so a caller need not check the index
    // against the two fields first.
    EXPECT_FALSE(s.localAudioFileURL(5));
    EXPECT_FALSE(s.localAudioFileURL(-1));

    const QString path = Singleton::agentFilePath("note.m4a");
    s.selectedTaskDetails->customFieldArray->at(0)->addedLocalAudioArray = {QUrl::fromLocalFile(path).toString()};
    EXPECT_FALSE(s.localAudioFileURL(0)) << "the file is not there";
    // Creates an empty file, which is enough: the file has to exist, but nothing here depends on
    // what it contains.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(s.localAudioFileURL(0), QUrl::fromLocalFile(path));
    // The second field points at the same file by its plain path, and the answer is still a file
    // URL.
    s.selectedTaskDetails->customFieldArray->at(1)->addedLocalAudioArray = {path};
    EXPECT_EQ(s.localAudioFileURL(1), QUrl::fromLocalFile(path)) << "a plain path works too";
}

TEST(Workflow, StatusTitlesAndColours)
{
    // The two blanks in front belong to the title. Status 7 is the one code whose title depends on
    // accept: 1 gives Accepted, 0 or no value gives Acknowledged, and the colour is the same for
    // both.
    const struct {
        qint64 code;
        std::optional<qint64> accept;
        const char *title;
        QColor color;
    } cases[] = {
        {0, 1, "  Assigned", colors::assignedStatusColor()},
        {1, 1, "  Started", colors::startedStatusColor()},
        {2, 1, "  Successful", colors::successfulStatusColor()},
        {3, 1, "  Failed", colors::failedStatusColor()},
        {4, 1, "  Arrived", colors::arrivedStatusColor()},
        {6, 1, "  Unassigned", colors::unassignedStatusColor()},
        {7, 1, "  Accepted", colors::acceptedStatusColor()},
        {7, 0, "  Acknowledged", colors::acceptedStatusColor()},
        {7, std::nullopt, "  Acknowledged", colors::acceptedStatusColor()},
        {8, 1, "  Declined", colors::declinedStatusColor()},
        {9, 1, "  Cancelled", colors::cancelledStatusColor()},
    };
    for (const auto &c : cases) {
        const StyledText t = Singleton::attributedStatusTitle(c.code, c.accept);
        EXPECT_EQ(t.text, c.title);
        EXPECT_EQ(t.format.foreground().color(), c.color) << c.code;
        EXPECT_EQ(Singleton::statusColor(c.code), c.color);
    }
    // A code outside the table has no title and no formatting, yet statusColor still answers with
    // the assigned colour. Callers that need to know whether a code is known have to look at the
    // title.
    for (qint64 code : {5, 12, -1, 100}) {
        const StyledText t = Singleton::attributedStatusTitle(code, 1);
        EXPECT_TRUE(t.text.isEmpty());
        // A format can be valid and still carry no properties, so the check fails only when there
        // is a property in it.
        EXPECT_FALSE(t.format.isValid() && !t.format.properties().isEmpty()) << "no attributes";
        EXPECT_EQ(Singleton::statusColor(code), colors::assignedStatusColor());
    }
}

TEST(Workflow, GroupsOfUnfinishedTasks)
{
    // Adding, asking and removing without an open task must do nothing, and must not leave an
    // empty group behind.
    auto &s = Singleton::shared();
    s.addSelectedTaskToUnsuccessfulGroup();
    EXPECT_FALSE(s.isSelectedTaskNextInGroup()) << "no open task";
    s.removeSelectedTaskFromUnsuccessfulGroup();
    EXPECT_TRUE(s.allUnsuccessfulJob.isEmpty());

    // Groups are kept in a map from relationship to a list of tasks, found under 0 of
    // allUnsuccessfulJob. Here r1 gets one task and r2 gets two, and each task is offered twice to
    // show that a repeat is ignored.
    const auto r1 = task(R"({"job_id": 1, "job_type": 0, "is_routed": 0, "job_status": 0, "pickup_delivery_relationship": "r1"})");
    const auto r2a = task(R"({"job_id": 2, "job_type": 0, "is_routed": 0, "job_status": 7, "pickup_delivery_relationship": "r2"})");
    const auto r2b = task(R"({"job_id": 3, "job_type": 0, "is_routed": 0, "job_status": 1, "pickup_delivery_relationship": "r2"})");
    for (const auto &t : {r1, r2a, r2b}) {
        s.selectedTaskDetails = t;
        s.addSelectedTaskToUnsuccessfulGroup();
        s.addSelectedTaskToUnsuccessfulGroup();
    }
    ASSERT_EQ(s.allUnsuccessfulJob[0].keys(), (QStringList{"r1", "r2"})) << "the other relationship stays";
    EXPECT_EQ(s.allUnsuccessfulJob[0]["r2"], (QList<TaskPtr>{r2a, r2b})) << "appended once, in order";

    // The loop ended with r2b as the open task. It stands second in its group, and only the first
    // of a group counts as next.
    EXPECT_FALSE(s.isSelectedTaskNextInGroup()) << "r2b waits for r2a";
    s.selectedTaskDetails = r2a;
    EXPECT_TRUE(s.isSelectedTaskNextInGroup());

    // A task that is finished, routed or of no relationship is not added.
    for (const char *json : {R"({"job_id": 9, "job_type": 0, "is_routed": 0, "job_status": 2, "pickup_delivery_relationship": "r9"})",
                             R"({"job_id": 9, "job_type": 0, "is_routed": 1, "pickup_delivery_relationship": "r9"})",
                             R"({"job_id": 9, "is_routed": 0, "pickup_delivery_relationship": "r9"})"}) {
        s.selectedTaskDetails = task(json);
        s.addSelectedTaskToUnsuccessfulGroup();
        EXPECT_FALSE(s.allUnsuccessfulJob[0].contains("r9")) << json;
    }
    s.selectedTaskDetails = task(R"({"is_routed": 1})");
    EXPECT_TRUE(s.isSelectedTaskNextInGroup()) << "a routed task is always next";

    // The finished task leaves its group; the other relationships and tasks stay.
    s.selectedTaskDetails = r2b;
    // The task is taken out by what it is and not by its place: r2b is second in r2, and r2a stays
    // in front.
    s.removeSelectedTaskFromUnsuccessfulGroup();
    EXPECT_EQ(s.allUnsuccessfulJob[0]["r2"], QList<TaskPtr>{r2a});
    EXPECT_EQ(s.allUnsuccessfulJob[0]["r1"], QList<TaskPtr>{r1});
    s.selectedTaskDetails = r2a;
    s.removeSelectedTaskFromUnsuccessfulGroup();
    // Holds whether the group is gone or is left as an empty list.
    EXPECT_TRUE(s.allUnsuccessfulJob[0]["r2"].isEmpty());
    // A task that has left its group is no longer next, unlike a routed one, which needs no group.
    EXPECT_FALSE(s.isSelectedTaskNextInGroup());
}
