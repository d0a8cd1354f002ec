/*
 * Drives the update calls of NetworkingHelper against a simulated platform and compares two
 * things: the parameters that arrived there and the reply handed to the completion handler. The
 * send helpers clear the recorded requests, make one call, wait for its completion and return what
 * was sent, so a test varies one input at a time. Calls answered without a request reply through
 * the main queue; those tests check that nothing has come yet, then drain the queue. User
 * defaults, the selected task and reachability are shared by the process, so they must be set
 * before the call that reads them.
 */
#include "support/ServiceTest.h"

#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/Singleton.h"

#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>

using namespace drovel;
using drovel::test::Outcome;

namespace {

// Compared as part of whole replies below, so a change in wording fails every offline case.
const QString kNoConnection =
    QStringLiteral("Unable to connect with the server. Check your internet connection and try again.");
using Conditional = NetworkingHelper::ConditionalData;

class Updates : public test::ServiceSimTest {
protected:
    NetworkingHelper &helper = NetworkingHelper::shared();

    // Label and job id are fixed, so differences between two results come from the conditional
    // data or the value alone. Success is not checked here: some cases are refused by the peer,
    // and what was sent still counts.
    QJsonObject sendField(const Conditional &conditional, const QString &data = QStringLiteral("v"))
    {
        // Without this, a call that sent nothing could pass on the parameters of the request
        // before it.
        sim.clearRequests();
        Outcome out;
        helper.updateCustomField("Color", 42, data, {}, {}, 0, conditional, out.completion());
        EXPECT_TRUE(out.wait());
        return lastParameters("update_custom_fields");
    }

    // The form counterpart of sendField: same label, job and value, so the two can be compared for
    // the same conditional data. The empty argument after the image path is the callback that gets
    // the path of a file to remove.
    QJsonObject sendUpload(const Conditional &conditional, const QString &customUrl = {})
    {
        sim.clearRequests();
        Outcome out;
        helper.updateCustomFieldUpload(sim::PlatformSim::defaultAccessToken, "Color", 42, "v", {}, customUrl, 1,
                                       "a.jpg", {}, conditional, out.completion());
        EXPECT_TRUE(out.wait());
        return lastParameters("update_custom_fields");
    }

    // An open task whose second field is an audio field with the given recordings.
    void openTaskWithAudio(const QStringList &recordings)
    {
        auto task = std::make_shared<TasksAssignedToDate>(QJsonObject());
        auto first = std::make_shared<CustomFields>(QJsonObject());
        auto audio = std::make_shared<CustomFields>(QJsonObject());
        first->label = "Notes";
        audio->label = "Voice";
        audio->addedAudioArray = recordings;
        task->customFieldArray = QList<std::shared_ptr<CustomFields>>{first, audio};
        // The attachment call is given only a field index; it finds the label and the recordings
        // through this shared task. Index 0 is "Notes" and index 1 is "Voice", so this has to run
        // before the call.
        Singleton::shared().selectedTaskDetails = task;
    }
};

} // namespace

// The order checked is mode first, then current fix, then stored position, then a pair of empty
// texts.
TEST(RequestLocation, SentOnlyInTheHighAccuracyModeFromTheBestPositionThere)
{
    auto &defaults = kit::UserDefaults::standard();
    defaults.setDictionary(keys::lastUserLocation, {{"latitude", "30.7"}, {"longitude", "76"}});
    std::optional<QGeoCoordinate> fix;
    // The source reads `fix` by reference, so each assignment below changes what the next call
    // sees without setting the source again.
    AgentPosition::setCurrentFixSource([&] { return fix; });

    // A fix and a stored position are both at hand here, so the empty result can only come from
    // the mode.
    defaults.setInteger(keys::batteryUsage, 2);
    fix = QGeoCoordinate(12.5, 77.25);
    EXPECT_EQ(NetworkingHelper::requestLocationText(), (QPair<QString, QString>{}));

    defaults.setInteger(keys::batteryUsage, 3);
    EXPECT_EQ(NetworkingHelper::requestLocationText(), (QPair<QString, QString>{"12.5", "77.25"}));
    // South of the equator the current fix is still the agent's position, not an older one.
    fix = QGeoCoordinate(-33.8688, 151.2093);
    EXPECT_EQ(NetworkingHelper::requestLocationText(), (QPair<QString, QString>{"-33.8688", "151.2093"}));
    fix.reset();
    // The stored "76" comes back as "76.0": the fallback is formatted like a fix, not passed on as
    // it was stored.
    EXPECT_EQ(NetworkingHelper::requestLocationText(), (QPair<QString, QString>{"30.7", "76.0"}));
    defaults.remove(keys::lastUserLocation);
    EXPECT_EQ(NetworkingHelper::requestLocationText(), (QPair<QString, QString>{}));
}

TEST_F(Updates, FieldUpdateSendsItsKeysAndTheHandlerAnswersOnMain)
{
    kit::UserDefaults::standard().setInteger(keys::batteryUsage, 3);
    // A whole-number latitude on purpose: 30 must go out as the text "30.0", while 76.5 stays
    // "76.5".
    AgentPosition::setCurrentFixSource([] { return QGeoCoordinate(30, 76.5); });
    Outcome out;
    helper.updateCustomField("Color", 42, "Blue", {}, "doc.pdf", 3, {}, out.completion());
    ASSERT_TRUE(out.wait());
    EXPECT_TRUE(out.success);
    EXPECT_TRUE(out.onMain);
    // The index and the path are not part of the request compared below; they are handed back so
    // that the handler knows which item the answer belongs to.
    EXPECT_EQ(out.reply.value("collectionIndex").toInt(), 3);
    EXPECT_EQ(out.reply.value("imagePath").toString(), "doc.pdf");

    const auto r = sim.requests("update_custom_fields").value(0);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // Comparing the whole object also catches a key too many. The status that was not given still
    // goes out, as empty text.
    EXPECT_EQ(r.parameters,
              (QJsonObject{{"custom_field_label", "Color"}, {"job_id", 42}, {"data", "Blue"}, {"status", ""},
                           {"access_token", sim::PlatformSim::defaultAccessToken}, {"lat", "30.0"}, {"lng", "76.5"}}));
}

TEST_F(Updates, ConditionalFieldKeys)
{
    // One entry means no conditional parent.
    EXPECT_FALSE(sendField({{"custom_field_label", "Parent"}}).contains("child_label"));

    // Only the part before the comma names the parent. The labels then shift by one place: the
    // parent goes under child_label, the field's own "Color" under item_label, and the child's
    // label takes custom_field_label.
    QJsonObject p = sendField({{"custom_field_label", "Parent,Second"}, {"child_label", "Child"}});
    EXPECT_EQ(p.value("child_label").toString(), "Parent");
    EXPECT_EQ(p.value("item_label").toString(), "Color");
    EXPECT_EQ(p.value("custom_field_label").toString(), "Child");

    // Without a child label the request names no field (the stand-in then refuses it).
    EXPECT_FALSE(sendField({{"custom_field_label", "Parent"}, {"isCC", "0"}}).contains("custom_field_label"));
    // Without the parent's option nothing is placed under a parent.
    p = sendField({{"child_label", "Child"}, {"isCC", "0"}});
    EXPECT_FALSE(p.contains("child_label") || p.contains("item_label"));
    EXPECT_EQ(p.value("custom_field_label").toString(), "Color");

    // With "0" the value is wrapped: data becomes an object holding the new value "Blue", the
    // chosen option "Chosen" and the field's own label, while the outer item_label comes from the
    // conditional data instead of being "Color".
    const Conditional nested{{"custom_field_label", "P"}, {"child_label", "C"}, {"isNestedCondHeader", "0"},
                             {"item_label", "Item"}, {"data", "Chosen"}};
    p = sendField(nested, "Blue");
    EXPECT_EQ(p.value("item_label").toString(), "Item");
    EXPECT_EQ(p.value("data").toObject(),
              (QJsonObject{{"data", "Blue"}, {"child_label", "Chosen"}, {"item_label", "Color"}}));
    // The header itself is not wrapped, so its data stays plain text.
    Conditional header = nested;
    header["isNestedCondHeader"] = "1";
    EXPECT_EQ(sendField(header, "Blue").value("data").toString(), "Blue");

    // All the nested keys are still there, so it is "isCC" alone that drops the parent's labels.
    Conditional cc = nested;
    cc["isCC"] = "1";
    p = sendField(cc);
    EXPECT_FALSE(p.contains("item_label") || p.contains("child_label"));

    // A form carries the nested header as JSON text without the value, and ignores "isCC".
    p = sendUpload(cc);
    // Parsed before comparing, so the order of keys in the text does not matter.
    EXPECT_EQ(QJsonDocument::fromJson(p.value("data").toString().toUtf8()).object(),
              (QJsonObject{{"child_label", "Chosen"}, {"item_label", "Color"}}));
    EXPECT_EQ(p.value("item_label").toString(), "Item");
    EXPECT_EQ(p.value("child_label").toString(), "P");
}

TEST_F(Updates, UploadSendsCaptionAlwaysAndAnAddressOnlyWhenGiven)
{
    QJsonObject p = sendUpload({});
    EXPECT_TRUE(p.contains("caption"));
    EXPECT_FALSE(p.contains("custom_url"));
    EXPECT_EQ(sendUpload({}, "https://files.example/x.jpg").value("custom_url").toString(),
              "https://files.example/x.jpg");

    // The failure is in the reply's own status; the request itself still gets through.
    sim.setReply("update_custom_fields", sim::SimReply::json({{"status", 500}}));
    QStringList removed;
    Outcome out;
    helper.updateCustomFieldUpload(sim::PlatformSim::defaultAccessToken, "Color", 42, "v", "c", {}, 1, "a.jpg",
                                   [&](const QString &path) { removed << path; }, {}, out.completion());
    ASSERT_TRUE(out.wait());
    EXPECT_FALSE(out.success);
    // The callback names the file once when the upload fails; the list would show a second call.
    EXPECT_EQ(removed, QStringList{"a.jpg"});
}

TEST_F(Updates, AttachmentFieldAddsAnAddressOrRemovesTheFirstRecording)
{
    openTaskWithAudio({"https://files.example/1.mp4", "https://files.example/2.mp4"});
    Outcome removal;
    // The address passed in is not used for a removal: data carries the first of the two
    // recordings.
    helper.updateCustomFieldAttachment(1, 42, true, "ignored", {}, removal.completion());
    ASSERT_TRUE(removal.wait());
    EXPECT_TRUE(removal.success);
    QJsonObject p = lastParameters("update_custom_fields");
    EXPECT_EQ(p.value("custom_field_label").toString(), "Voice");
    EXPECT_EQ(p.value("status").toString(), "delete");
    EXPECT_EQ(p.value("data").toString(), "https://files.example/1.mp4");
    EXPECT_FALSE(p.contains("custom_url") || p.contains("lat"));

    // With no recording to name, the delete still goes out, just without the data key.
    openTaskWithAudio({});
    Outcome none;
    helper.updateCustomFieldAttachment(1, 42, true, {}, {}, none.completion());
    ASSERT_TRUE(none.wait());
    p = lastParameters("update_custom_fields");
    EXPECT_EQ(p.value("status").toString(), "delete");
    EXPECT_FALSE(p.contains("data"));

    Outcome pick;
    helper.updateCustomFieldAttachment(0, 42, false, {}, {}, pick.completion());
    ASSERT_TRUE(pick.wait());
    p = lastParameters("update_custom_fields");
    // The key is sent even though the address is empty, unlike the upload above, which leaves it
    // out.
    EXPECT_TRUE(p.contains("custom_url"));
    EXPECT_FALSE(p.contains("status"));

    // A field that is not there sends nothing and says so.
    sim.clearRequests();
    Outcome missing;
    // The task has two fields, so index 5 is out of range. The failure is still posted, not given
    // inside the call.
    helper.updateCustomFieldAttachment(5, 42, false, "x", {}, missing.completion());
    EXPECT_EQ(missing.calls, 0);
    kit::Dispatch::drainMain();
    EXPECT_EQ(missing.calls, 1);
    EXPECT_TRUE(missing.onMain);
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.reply.value("status").toInt(), 0);
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(Updates, TaskDetailsAddAndDelete)
{
    Outcome added;
    helper.addTaskDetails(sim::PlatformSim::defaultAccessToken, "photo", "image_added", 42, "{}", "10:00", "p.jpg",
                          "https://files.example/p.jpg", added.completion());
    ASSERT_TRUE(added.wait());
    EXPECT_TRUE(added.success);
    EXPECT_EQ(added.reply.value("text").toString(), "photo") << "the handler gets the text argument back";
    const QJsonObject p = lastParameters("add_task_details");
    // The request's text is the file's address, although the text argument was "photo".
    EXPECT_EQ(p.value("text").toString(), "https://files.example/p.jpg");
    EXPECT_EQ(p.value("extra_fields").toString(), "{}");
    EXPECT_TRUE(p.contains("lat") && p.contains("lng"));

    Outcome deleted;
    helper.deleteTaskDetail("image_deleted", 9, 42, "p.jpg", deleted.completion());
    ASSERT_TRUE(deleted.wait());
    EXPECT_TRUE(deleted.success);
    EXPECT_EQ(deleted.reply.value("imagePath").toString(), "p.jpg");
    const auto r = sim.requests("delete_task_detail").value(0);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.parameters.value("id").toInt(), 9);
    EXPECT_EQ(r.parameters.value("type").toString(), "image_deleted");
}

TEST_F(Updates, OfflineEachAnswersLaterOnTheMainThreadWithItsOwnReply)
{
    // The attachment case needs an open task: its expected reply names "Notes", the field at index
    // 0.
    openTaskWithAudio({});
    kit::Reachability::shared().force(false);
    struct Case {
        const char *name;
        // Takes just the completion, so calls with different parameters run through one loop.
        std::function<void(ReplyCompletion)> call;
        QJsonObject expected;
    };
    // The replies differ on purpose of the check: the plain field update answers 999 where the
    // others answer 0, and the attachment's Index is empty text where the upload's is the number
    // 2.
    const QList<Case> cases{
        {"field update", [&](ReplyCompletion c) { helper.updateCustomField("L", 42, "v", {}, "i", 1, {}, c); },
         {{"status", 999}, {"message", kNoConnection}, {"jobId", 42}}},
        {"field upload",
         [&](ReplyCompletion c) { helper.updateCustomFieldUpload("t", "L", 42, "v", {}, {}, 2, "i", {}, {}, c); },
         {{"message", kNoConnection}, {"CustomField", "L"}, {"Index", 2}, {"imagePath", "i"}, {"status", 0},
          {"jobId", 42}}},
        {"attachment", [&](ReplyCompletion c) { helper.updateCustomFieldAttachment(0, 42, false, "a", {}, c); },
         {{"message", kNoConnection}, {"CustomField", "Notes"}, {"Index", ""}, {"imagePath", ""}, {"status", 0},
          {"jobId", 42}}},
        {"add detail",
         [&](ReplyCompletion c) { helper.addTaskDetails("t", "note", "text_added", 42, "", "ts", "i", "file", c); },
         {{"status", 0}, {"message", kNoConnection}, {"imagePath", "i"}, {"type", "text_added"}, {"text", "note"},
          {"timeStamp", "ts"}, {"jobId", 42}}},
        {"delete detail", [&](ReplyCompletion c) { helper.deleteTaskDetail("image_deleted", 1, 42, "i", c); },
         {{"imagePath", "i"}, {"status", 0}, {"message", kNoConnection}, {"jobId", 42}}},
    };
    for (const Case &c : cases) {
        Outcome out;
        c.call(out.completion());
        EXPECT_EQ(out.calls, 0) << c.name << ": never answered before the call returns";
        // No request is under way to wait for; draining runs the reply already posted.
        kit::Dispatch::drainMain();
        EXPECT_EQ(out.calls, 1) << c.name;
        EXPECT_TRUE(out.onMain) << c.name;
        EXPECT_FALSE(out.success) << c.name;
        EXPECT_EQ(out.reply, c.expected) << c.name;
    }
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(Updates, LocationUploadChecksPermissionThenNetworkAndSendsTheBody)
{
    // Both conditions fail at once, so the message received shows that permission is checked
    // before the network.
    Singleton::shared().isBackgroundRefreshEnabled = false;
    kit::Reachability::shared().force(false);
    Outcome refused;
    helper.updateFleetLocation("[]", refused.completion());
    EXPECT_EQ(refused.calls, 0);
    kit::Dispatch::drainMain();
    EXPECT_EQ(refused.calls, 1);
    EXPECT_TRUE(refused.onMain);
    EXPECT_EQ(refused.reply.value("message").toString(),
              "To proceed further, Please open App's Settings and set Location access to 'Always'.");

    Singleton::shared().isBackgroundRefreshEnabled = true;
    Outcome offline;
    helper.updateFleetLocation("[]", offline.completion());
    kit::Dispatch::drainMain();
    EXPECT_EQ(offline.calls, 1);
    // This reply has the message alone, with no status key to read.
    EXPECT_EQ(offline.reply, (QJsonObject{{"message", kNoConnection}}));
    kit::Reachability::shared().force(true);

    const QString points = QStringLiteral(R"([{"lat":30.1,"lng":76.2,"bat_lvl":80}])");
    Outcome anonymous;
    helper.updateFleetLocation(points, anonymous.completion());
    ASSERT_TRUE(anonymous.wait());
    // Before sign-in there is no fleet_id key at all. The points travel as JSON text, not as an
    // array.
    EXPECT_EQ(lastParameters("update_fleet_location"),
              (QJsonObject{{"access_token", sim::PlatformSim::defaultAccessToken}, {"location", points}, {"net", 1}}));

    test::signInAgent();
    Outcome sent;
    helper.updateFleetLocation(points, sent.completion());
    ASSERT_TRUE(sent.wait());
    EXPECT_TRUE(sent.success);
    EXPECT_EQ(sent.reply.value("location").toString(), points);
    const QJsonObject p = lastParameters("update_fleet_location");
    // Checked apart from the value, so that an id sent as text is reported as a wrong type.
    EXPECT_TRUE(p.value("fleet_id").isDouble());
    EXPECT_EQ(p.value("fleet_id").toInt(), 77);
    EXPECT_TRUE(p.value("net").isDouble());
}
