// Reaching the customer from the task, barcodes read into fields and checks, and notes and
// barcodes removed online or kept for the next sync.
#include "DetailScreenFixture.h"

#include "detail/DetailModel.h"
#include "notify/TaskActions.h"
#include "location/LocationTracker.h"
#include "model/BarcodeVerification.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "notify/OpenTokModel.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryDates.h"

#include "kit/core/Analytics.h"
#include "kit/core/Device.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace drovel::test {
namespace {

class Contact : public DetailScreenFixture {
protected:
    // The carrier code is set through a static call and outlives the fixture, so it is cleared
    // here to keep one test's carrier out of the next.
    void TearDown() override
    {
        kit::Device::setCarrierNetworkCode(std::nullopt);
        DetailScreenFixture::TearDown();
    }
    // Null both when nothing is presented and when the presented controller is not an alert, so
    // tests can wait on it directly.
    kit::AlertController *alert() const { return qobject_cast<kit::AlertController *>(detail->presentedViewController()); }
    // Searches the whole record of opened links, so it cannot tell a new opening from an earlier
    // one of the same link. Tests that repeat a link compare the record's size instead.
    bool opened(const QString &link) const { return kit::Application::openedURLs().contains(QUrl(link)); }
    // Waits until the presentation is really gone, because a following alert() would otherwise
    // still find the old alert.
    void closeAlert()
    {
        detail->dismiss(false);
        settle([&] { return !detail->presentedViewController(); });
    }
};

TEST_F(Contact, CallsNeedACarrierAndALinkTheSystemOpens)
{
    const QUrl tel(QStringLiteral("tel:5550100"));
    const QUrl unknown(QStringLiteral("skype:5550100"));
    struct Case {
        std::optional<QString> network;
        QUrl url;
        bool can;
    };
    // The first three rows vary the network code with a good link, the fourth keeps a good code
    // but has a scheme the system does not open, and only the last meets both conditions.
    for (const Case &c : QList<Case>{{std::nullopt, tel, false},
                                     {QString(), tel, false},
                                     {QStringLiteral("65535"), tel, false},
                                     {QStringLiteral("410"), unknown, false},
                                     {QStringLiteral("410"), tel, true}}) {
        kit::Device::setCarrierNetworkCode(c.network);
        EXPECT_EQ(canPlaceCall(c.url), c.can) << c.network.value_or("none").toStdString();
    }
    ASSERT_TRUE(open(showcase(4)));
    // The loop's last case left a working code behind, so it has to be cleared before the refusal
    // can be seen.
    kit::Device::setCarrierNetworkCode(std::nullopt);
    detail->placeCall(tel);
    ASSERT_TRUE(settle([&] { return alert(); }));
    EXPECT_EQ(alert()->alertTitle(), QStringLiteral("Calling facility not available on this device."));
    closeAlert();
    kit::Device::setCarrierNetworkCode(QStringLiteral("410"));
    detail->placeCall(tel);
    EXPECT_TRUE(settle([&] { return opened(tel.toString()); }));
}

TEST_F(Contact, TheCallButtonDialsAnAllDigitNumberAsANumber)
{
    kit::Device::setCarrierNetworkCode(QStringLiteral("410"));
    TaskPtr task = showcase(4);
    task->customerPhone = QStringLiteral("5550101");
    ASSERT_TRUE(open(task));
    // Opening the phone only presents a confirmation. The link is opened once the "Call" action is
    // triggered.
    detail->model->openPhone(nullptr);
    ASSERT_TRUE(settle([&] { return alert(); }));
    ASSERT_TRUE(alert()->triggerAction(QStringLiteral("Call")));
    ASSERT_TRUE(settle([&] { return !kit::Application::openedURLs().isEmpty(); }));
    const QUrl dialled = kit::Application::openedURLs().last();
    // Digits taken for a host can be read as one 32-bit address: 5550101 is 84 * 65536 + 176 * 256
    // + 21, hence 0.84.176.21. The empty host below shows that the number stayed in the path.
    EXPECT_EQ(dialled.toString().toStdString(), "tel:5550101") << "not the address 0.84.176.21";
    EXPECT_TRUE(dialled.host().isEmpty());
}

// Every road to a call on the detail screen dials the link as it was built: what follows "#" is
// part of the number, encoded, as on the ride's and the table's roads.
TEST_F(Contact, EveryCallRoadDialsTheWholeNumber)
{
    kit::Device::setCarrierNetworkCode(QStringLiteral("410"));
    TaskPtr task = showcase(4);
    ASSERT_TRUE(open(task));
    // A road is a way to start a call with a given number. Both roads end in the same confirmation
    // alert, so one loop can check them alike.
    struct Road {
        const char *name;
        std::function<void(const QString &phone)> start;
    };
    const Road roads[] = {
        {"call button",
         [&](const QString &phone) {
             // The button's road takes no number as an argument, so the number is put into the
             // shared selected task before the button's action runs.
             Singleton::shared().selectedTaskDetails->customerPhone = phone;
             detail->model->openPhone(nullptr);
         }},
        {"telephone field", [&](const QString &phone) { detail->callTelephoneField(phone, 0); }},
    };
    // Spaces are dropped, while the plus sign, brackets, dash, star and comma stay. "#" has to
    // become %23, since a bare one would start the URL's fragment and cut "12" off the first
    // number.
    const std::pair<QString, QString> numbers[] = {{"5550100#12", "tel:5550100%2312"},
                                                   {"+1 (555) 010-0*2#,3", "tel:+1(555)010-0*2%23,3"},
                                                   {"5550101", "tel:5550101"}};
    for (const Road &road : roads) {
        for (const auto &[phone, dialled] : numbers) {
            SCOPED_TRACE(std::string(road.name) + " " + phone.toStdString());
            // Both roads produce the same three links, so a search of the record would pass on the
            // second road without a new call. The growing count proves that this round opened one.
            const auto before = kit::Application::openedURLs().size();
            road.start(phone);
            ASSERT_TRUE(settle([&] { return alert(); }));
            ASSERT_TRUE(alert()->triggerAction(QStringLiteral("Call")));
            ASSERT_TRUE(settle([&] { return kit::Application::openedURLs().size() > before; }));
            EXPECT_EQ(kit::Application::openedURLs().last().toString(QUrl::FullyEncoded), dialled);
            // The next round waits for an alert to appear, and one still closing from this round
            // would satisfy that wait too early.
            settle([&] { return !detail->presentedViewController(); });
        }
    }
}

TEST_F(Contact, TelephoneFieldsKeepTheNumbersSeparatorsAndRefuseNoNumber)
{
    kit::Device::setCarrierNetworkCode(QStringLiteral("410"));
    ASSERT_TRUE(open(showcase(4)));
    detail->callTelephoneField(QStringLiteral("+1 (555) 010-0199"), 0);
    ASSERT_TRUE(settle([&] { return alert(); }));
    // The count is asserted first because first() on an empty list is undefined.
    ASSERT_EQ(alert()->actions().size(), 2);
    EXPECT_EQ(alert()->actions().first().title(), QStringLiteral("Call"));
    ASSERT_TRUE(alert()->triggerAction(QStringLiteral("Call")));
    EXPECT_TRUE(settle([&] { return opened(QStringLiteral("tel:+1(555)010-0199")); }));
    settle([&] { return !detail->presentedViewController(); });

    // A text without a single digit is refused at once: the message is checked without waiting,
    // and no confirmation is presented.
    detail->callTelephoneField(QStringLiteral("call me"), 0);
    EXPECT_EQ(messages.last(), QStringLiteral("Please enter a valid Phone Number"));
    EXPECT_FALSE(detail->presentedViewController());
}

// The text message and the call reach the same number: what a phone number holds, nothing more.
TEST(TextMessageLink, HoldsWhatTheDialLinkHolds)
{
    // An empty link stands for no URL at all. In the second case the question mark, the letters
    // and the equals sign are dropped, so only 5550101 is left and no message body can ride along.
    const QList<std::pair<QString, QString>> cases{
        {"+1 555 0100", "sms:+15550100"},
        {"555 0101?body=Pay now", "sms:5550101"},
        {"+1 (555) 010-0*2#,3", "sms:+1(555)010-0*2%23,3"},
        {"call me", ""},
    };
    for (const auto &[phone, link] : cases) {
        const std::optional<QUrl> sms = TaskActions::smsURL(phone);
        // A missing URL becomes a null QString, which compares equal to the empty text in the
        // table.
        EXPECT_EQ(sms ? sms->toString(QUrl::FullyEncoded) : QString(), link) << phone.toStdString();
        if (sms) {
            // The dial link is dereferenced only for phones that gave a text link, so "call me"
            // does not reach this line.
            EXPECT_EQ(sms->path(), Singleton::telURL(phone)->path()) << phone.toStdString();
        }
    }
}

TEST_F(Contact, ATextMessageGoesToTheNumberAlone)
{
    TaskPtr task = showcase(4);
    // Passed on unfiltered, the part after the question mark would become the link's query and
    // fill in the message text.
    task->customerPhone = QStringLiteral("+1 555 0100?body=Pay now");
    ASSERT_TRUE(open(task));
    detail->messageCustomer();
    ASSERT_TRUE(settle([&] { return !kit::Application::openedURLs().isEmpty()
                                    && kit::Application::openedURLs().last().scheme() == QStringLiteral("sms"); }));
    const QUrl sms = kit::Application::openedURLs().last();
    EXPECT_EQ(sms.toString(QUrl::FullyEncoded), QStringLiteral("sms:+15550100"));
    EXPECT_FALSE(sms.hasQuery());
}

TEST_F(Contact, MessagesMailAndDirections)
{
    TaskPtr task = showcase(2);
    task->customerPhone = QStringLiteral("+15550100");
    ASSERT_TRUE(open(task));
    // Cleared after the screen has opened, so that events logged during opening do not count
    // against the check below.
    kit::Analytics::clear();
    const qsizetype before = kit::Application::openedURLs().size();
    // A finished task: nothing at all.
    detail->messageCustomer();
    // Nothing happening cannot be waited for, so pending replies are given time to arrive before
    // the link count is compared.
    settleReplies();
    EXPECT_EQ(kit::Application::openedURLs().size(), before);
    EXPECT_TRUE(kit::Analytics::events().isEmpty());

    task->jobStatus = 4;
    detail->messageCustomer();
    // The plus sign is accepted both bare and percent-encoded.
    EXPECT_TRUE(settle([&] { return opened(QStringLiteral("sms:%2B15550100")) || opened(QStringLiteral("sms:+15550100")); }));
    EXPECT_EQ(kit::Analytics::events().last().name, QStringLiteral("task_detail_view_message"));

    // With the customer chat on, the chat is asked for even without a phone, never a text message.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->murmo_chat = 1;
    Singleton::shared().fleetDetails = agent;
    task->createdBy = 4;
    task->customerPhone.reset();
    // Counted anew, because the text message above has already added a link. The mail check
    // further down builds on the same count.
    const qsizetype afterSms = kit::Application::openedURLs().size();
    detail->messageCustomer();
    settleReplies();
    EXPECT_EQ(kit::Application::openedURLs().size(), afterSms);

    // A mail goes to the one address, whatever it holds.
    detail->composeMail(QStringLiteral("ops@example.com?cc=spy@evil.example"));
    // Exactly one link more than after the text message: the mail itself, with none from the chat
    // request in between.
    ASSERT_TRUE(settle([&] { return kit::Application::openedURLs().size() == afterSms + 1; }));
    const QUrl mail = kit::Application::openedURLs().last();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    // Without encoding, "?cc=" would start the mail link's query and add a second recipient.
    EXPECT_FALSE(mail.hasQuery());

    // Web directions over https, the coordinates in their shortest form.
    detail->openWebDirections(QStringLiteral("driving"), 28.6139, 77.0, -34.6, -58.38);
    const QUrl web = kit::Application::openedURLs().last();
    EXPECT_EQ(web.scheme(), QStringLiteral("https"));
    // 28.6139 keeps its four decimals without padding, and the whole number 77 keeps one decimal
    // as 77.0.
    EXPECT_TRUE(web.query().contains(QStringLiteral("saddr=28.6139,77.0")));
    EXPECT_TRUE(web.query().contains(QStringLiteral("mode=driving")));
}

TEST_F(Contact, AVideoSessionWithoutItsCallLogShowsNoCallScreen)
{
    ASSERT_TRUE(open(showcase(4)));
    // Built from an empty object and then given its three credentials, so the call log is the part
    // that remains unset.
    auto session = std::make_shared<OpenTokModel>(QJsonObject());
    session->apiKey = QStringLiteral("k");
    session->sessionId = QStringLiteral("s");
    session->token = QStringLiteral("t");
    detail->model->openTokModel = session;
    detail->presentVideoCall();
    settleReplies();
    EXPECT_FALSE(detail->presentedViewController());
    // The outgoing-call flag must stay down as well, or the rest of the app would take a call to
    // be running with no screen for it.
    EXPECT_FALSE(Singleton::shared().isOutGoingVideoCall);
    EXPECT_TRUE(messages.isEmpty());
}

// ---- Notes and barcodes ----

class NotesAndBarcodes : public DetailScreenFixture {
protected:
    // An id of 0 marks an entry that has not reached the platform; the deletion tests depend on
    // that difference.
    static TaskHistoryPtr entry(qint64 id, const QString &text)
    {
        return std::make_shared<TaskHistory>(QJsonObject{{"id", id}, {"description", text}, {"type", "text_added"}});
    }
    // Finds the field by its label, so the tests do not depend on where the showcase task places
    // it.
    CustomFieldsPtr verification(TaskPtr &task)
    {
        return task->customFieldArray->at(fieldIndex(*task, QStringLiteral("Verify_Trays")));
    }
    // Replaces the entries in place and builds them with the model's own JSON reader, as entries
    // from a reply would be.
    static void setEntries(CustomFields &field, const QList<QJsonObject> &entries)
    {
        field.barcodeArray.clear();
        for (const QJsonObject &json : entries)
            field.barcodeArray << BarcodeVerification::initFromJson(json);
    }
    // The "data" parameter is itself a string of JSON, so it needs a second parse. With no request
    // sent the result is an empty array, and a size check then fails cleanly.
    QJsonArray sentEntries()
    {
        const QList<sim::RecordedRequest> sent = sim.requests(QStringLiteral("update_custom_fields"));
        if (sent.isEmpty())
            return {};
        return QJsonDocument::fromJson(sent.last().parameters.value("data").toString().toUtf8()).array();
    }
};

TEST_F(NotesAndBarcodes, AVerificationFieldVerifiesTheFirstUnverifiedMatch)
{
    TaskPtr task = showcase(4);
    ASSERT_TRUE(open(task));
    CustomFieldsPtr field = verification(task);
    const int index = fieldIndex(*task, QStringLiteral("Verify_Trays"));
    // Two entries share one code and only the second is unverified, so a search that stopped at
    // the first equal code would find nothing to verify.
    setEntries(*field, {{{"data", "TRAY-1"}, {"is_verified", 1}, {"display_name", "Tray A"}},
                        {{"data", "TRAY-1"}, {"is_verified", 0}, {"display_name", "Tray B"}},
                        {{"data", "tray-2"}, {"is_verified", 0}}});
    sim.clearRequests();
    detail->verifyBarcodeField(index, QStringLiteral("TRAY-1"));
    ASSERT_TRUE(settle([&] { return !sim.requests(QStringLiteral("update_custom_fields")).isEmpty(); }));
    const QJsonArray sent = sentEntries();
    // The whole list is sent, not only the changed entry, which is why the indexes below match the
    // order set above.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].toObject().value("is_verified").toInt(), 1);
    // The scanned code is written to the verified entry as fleet_data, next to its own data.
    EXPECT_EQ(sent[1].toObject().value("fleet_data").toString(), "TRAY-1");
    EXPECT_EQ(sent[2].toObject().value("is_verified").toInt(), 0);
    EXPECT_EQ(sim.requests(QStringLiteral("update_custom_fields")).last().parameters.value("custom_field_label").toString(),
              "Verify_Trays");
    // The sync must end before the entries are replaced, or its outcome could mix with the second
    // half of the test.
    settle([] { return !OfflineDataModel::isSyncRunning(); });

    // Both verified now; letter case matters; an unknown code is unreadable.
    field = verification(Singleton::shared().selectedTaskDetails);
    // Set on the field read again through the shared selected task, so that the entries land in
    // the record selected now and not in one held from before the sync.
    setEntries(*field, {{{"data", "TRAY-1"}, {"is_verified", 1}}, {{"data", "TRAY-1"}, {"is_verified", 1}}});
    sim.clearRequests();
    detail->verifyBarcodeField(index, QStringLiteral("TRAY-1"));
    detail->verifyBarcodeField(index, QStringLiteral("tray-1"));
    settleReplies();
    EXPECT_TRUE(sim.requests(QStringLiteral("update_custom_fields")).isEmpty());
    // The messages follow the order of the two scans: the exact code matches only verified
    // entries, while the lower-case one matches no entry.
    EXPECT_EQ(messages.mid(messages.size() - 2),
              (QStringList{"This barcode is already verified!", "Could not read this barcode. Please retry!"}));
}

TEST_F(NotesAndBarcodes, EntriesReadBackFromTheStoreAreSentWhole)
{
    TaskPtr task = showcase(4);
    ASSERT_TRUE(open(task));
    CustomFieldsPtr field = verification(task);
    setEntries(*field, {{{"data", "A1"}, {"is_verified", 0}, {"display_name", "Crate"}}, {{"data", "B2"}, {"is_verified", 1}}});
    // As an archived task comes back: the platform's objects are not kept.
    for (const BarcodeVerificationPtr &e : field->barcodeArray)
        e->json.reset();
    sim.clearRequests();
    // With the source objects gone, the request has to be built from the entries' own members. The
    // display name and the second entry's data show that nothing was lost.
    detail->verifyBarcodeField(fieldIndex(*task, QStringLiteral("Verify_Trays")), QStringLiteral("A1"));
    ASSERT_TRUE(settle([&] { return !sim.requests(QStringLiteral("update_custom_fields")).isEmpty(); }));
    const QJsonArray sent = sentEntries();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toObject().value("display_name").toString(), "Crate");
    EXPECT_EQ(sent[0].toObject().value("fleet_data").toString(), "A1");
    EXPECT_EQ(sent[1].toObject().value("data").toString(), "B2");

    kit::Reachability::shared().force(false);
    detail->verifyBarcodeField(0, QStringLiteral("A1"));
    EXPECT_EQ(messages.last(), QStringLiteral("Unable to connect with the server. Check your internet connection and try again."));
    // Reachability is shared by the whole process, so it is put back for the tests that follow.
    kit::Reachability::shared().force(true);
}

TEST_F(NotesAndBarcodes, DeletingOnlineFollowsThePlatformsAnswer)
{
    TaskPtr task = showcase(4);
    // Two drafts share the id 0, so an entry without an id can be told apart only by its position.
    task->addedNotesArray = QList<TaskHistoryPtr>{entry(0, "draft one"), entry(0, "draft two"), entry(7, "sent")};
    ASSERT_TRUE(open(task));
    sim.clearRequests();
    // A note that never reached the platform: the tapped one goes, nothing is sent.
    detail->deleteNoteOrBarcode(0, ADDED_DETAILS_TYPE::text_deleted);
    ASSERT_EQ(task->addedNotesArray->size(), 2);
    EXPECT_EQ(task->addedNotesArray->first()->taskDescription, "draft two");
    // Replies are given time to settle first, since a request that goes out late would otherwise
    // escape the check.
    settleReplies();
    EXPECT_TRUE(sim.requests(QStringLiteral("delete_task_detail")).isEmpty());

    // Refused with a message: the agent reads it and the note stays.
    sim.setReply(QStringLiteral("delete_task_detail"),
                 sim::SimReply::json({{"status", 400}, {"message", QStringLiteral("Note is locked")}}));
    // The first draft is gone, so the sent note with id 7 now sits at index 1.
    detail->deleteNoteOrBarcode(1, ADDED_DETAILS_TYPE::text_deleted);
    ASSERT_TRUE(settle([&] { return messages.contains(QStringLiteral("Note is locked")); }));
    EXPECT_EQ(task->addedNotesArray->size(), 2);
    // Accepted without the entry's id: nothing changes.
    sim.setReply(QStringLiteral("delete_task_detail"), sim::SimReply::json({{"status", 200}, {"message", "ok"}}));
    detail->deleteNoteOrBarcode(1, ADDED_DETAILS_TYPE::text_deleted);
    settleReplies();
    EXPECT_EQ(task->addedNotesArray->size(), 2);

    // Without the canned reply the simulator answers for itself, and the note goes only after that
    // answer has arrived.
    sim.clearReply(QStringLiteral("delete_task_detail"));
    sim.clearRequests();
    detail->deleteNoteOrBarcode(1, ADDED_DETAILS_TYPE::text_deleted);
    ASSERT_TRUE(settle([&] { return task->addedNotesArray->size() == 1; }));
    const QJsonObject asked = sim.requests(QStringLiteral("delete_task_detail")).last().parameters;
    // toString() gives an empty text for a JSON number, so these checks also hold that both ids
    // are sent as strings.
    EXPECT_EQ(asked.value("id").toString(), "7");
    EXPECT_EQ(asked.value("job_id").toString(), "990001");
    EXPECT_EQ(asked.value("type").toString(), "text_deleted");
}

TEST_F(NotesAndBarcodes, OfflineDeletionsAreKeptAndSentOnceByTheNextPass)
{
    TaskPtr task = showcase(4);
    task->addedScannerArray = QList<TaskHistoryPtr>{entry(0, "LOCAL"), entry(5, "SENT-5")};
    ASSERT_TRUE(open(task));
    kit::Location fix;
    fix.coordinate = QGeoCoordinate(-34.6, -58.38);
    // The kept deletion records where it was made, so a known position has to be in place before
    // the entry is deleted.
    LocationTracker::shared().myLocation = fix;
    kit::Reachability::shared().force(false);
    // The later entry goes first, so that index 0 still means the local barcode in the second
    // call.
    detail->deleteNoteOrBarcode(1, ADDED_DETAILS_TYPE::barcode_deleted);
    detail->deleteNoteOrBarcode(0, ADDED_DETAILS_TYPE::barcode_deleted);
    EXPECT_TRUE(task->addedScannerArray->isEmpty());
    // Only the barcode with id 5 is kept for the sync. The local one has no counterpart on the
    // platform to delete.
    ASSERT_EQ(task->deletedScannerArray.size(), 1);
    const TaskHistoryPtr kept = task->deletedScannerArray.first();
    EXPECT_EQ(kept->IDs, 5);
    EXPECT_EQ(kept->type, "barcode_deleted");
    EXPECT_EQ(kept->latitude, -34.6);
    // In a stamp such as 2026-12-13 22:00:00 the first thirteen characters reach to the hour, so
    // the seconds between deletion and check do not matter.
    EXPECT_EQ(kept->creationDatetime.value_or(QString()).left(13), Auxillary::currentUTCDateTimeString().left(13));
    const std::optional<TaskRecord> stored = DatabaseManager::shared().fetchTask(990001);
    ASSERT_TRUE(stored && stored->task);
    // A sync value of 0 marks the stored record as still waiting to be sent, which is how the next
    // pass finds it.
    EXPECT_EQ(stored->sync, 0);
    EXPECT_EQ(stored->task->deletedScannerArray.size(), 1);
    LocationTracker::shared().myLocation.reset();

    kit::Reachability::shared().force(true);
    sim.clearRequests();
    // The second pass must find nothing left to send. Each pass is waited for, so that the two do
    // not overlap.
    for (int pass = 0; pass < 2; ++pass) {
        auto sync = OfflineDataModel::make();
        sync->syncUnsyncedTasksFromJobDetail();
        ASSERT_TRUE(waitUntil([] { return !OfflineDataModel::isSyncRunning(); }, 20000));
    }
    const QList<sim::RecordedRequest> sent = sim.requests(QStringLiteral("update_offline_data"));
    ASSERT_EQ(sent.size(), 1);
    // Counted in the raw body, so that a deletion listed twice within the single request would
    // show as well.
    EXPECT_EQ(QString::fromUtf8(sent.first().body).count(QStringLiteral("barcode_deleted")), 1);
}

} // namespace
} // namespace drovel::test

namespace drovel::test {
namespace {

TEST_F(NotesAndBarcodes, ScannedCodesGoWhereTheScanWasAskedFor)
{
    TaskPtr task = showcase(4);
    ASSERT_TRUE(open(task));
    DetailModel &model = *detail->model;
    // The task's own barcode before success: exact text only.
    task->barcode = QStringLiteral("PKG-77");
    // The section is appended by hand, so its index is the last one. The path's section decides
    // what a scanned code is used for.
    model.sections.append(DETAIL_SECTION::barcodeVerificationBeforeSuccess);
    const int own = int(model.sections.size() - 1);
    detail->handleScannedCode(QStringLiteral("pkg-77"), {own, 0});
    EXPECT_EQ(messages.last(), QStringLiteral("Barcode didn't match. Please retry!"));
    EXPECT_EQ(task->barCodeVerified, 0);
    detail->handleScannedCode(QStringLiteral("PKG-77"), {own, 0});
    EXPECT_EQ(task->barCodeVerified, 1);

    // A verification field's section hands the code to the field.
    const int verifySection = int(model.sections.indexOf(DETAIL_SECTION::barcodeVerification));
    // indexOf gives -1 for a section that is not in the list, and the path below needs a real one.
    ASSERT_GE(verifySection, 0);
    messages.clear();
    detail->handleScannedCode(QStringLiteral("NO-SUCH"), {verifySection, 0});
    EXPECT_EQ(messages, QStringList{"Could not read this barcode. Please retry!"});

    // No table position: only a started or arrived task checks its delivery barcode.
    task->jobStatus = 2;
    messages.clear();
    // The code equals the task's barcode, so the silence comes from the job status and not from a
    // mismatch.
    detail->handleScannedCode(QStringLiteral("PKG-77"), DetailController::deliveryScanPath);
    settleReplies();
    EXPECT_TRUE(messages.isEmpty());

    // One scanner at a time, each asking logged.
    kit::Analytics::clear();
    detail->openBarcodeScanner({own, 0});
    // A QPointer turns null when its widget is destroyed, so a scanner that had been replaced
    // would fail the comparison below.
    QPointer<QWidget> first = detail->scanView;
    detail->openBarcodeScanner({own, 0});
    EXPECT_EQ(detail->scanView, first);
    int asked = 0;
    for (const auto &event : kit::Analytics::events())
        asked += event.name == QLatin1String("barcode_add_scan");
    // The second request opens no new view but is still logged, hence two events.
    EXPECT_EQ(asked, 2);
    // If no scan view was created, both pointers are null and only the logging is checked.
    if (first) {
        detail->scannerClosed();
        EXPECT_FALSE(detail->scanView);
    }
}

} // namespace
} // namespace drovel::test
