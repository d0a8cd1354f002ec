/*
 * Drives the detail screen's model without the real screen: a fake delegate records calls, links
 * and expired sessions, and a banner recorder collects messages. Requests go to a platform
 * simulator, and most tests then follow a reply into the task, the offline store or the invoice
 * result. Pauses and polls run on a clock that the tests advance by hand, so a timed step needs an
 * explicit advance. Connectivity, preferences and session state are shared, which makes the order
 * of steps within a test matter.
 */
#include "DetailFixtures.h"
#include "support/NetTest.h"

#include "detail/DetailModel.h"
#include "net/DetailReplies.h"
#include "widgets/InvoiceModel.h"
#include "widgets/UserDetailCell.h"
#include "notify/OpenTokModel.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/TableView.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace drovel::test {
namespace {

class DetailActionsTest : public SimTest {
protected:
    // The token and the agent are in place before the task is opened, and the cell types are
    // registered before the table can ask for a cell.
    void SetUp() override
    {
        SimTest::SetUp();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        signInAgent();
        task = openTask(1);
        DetailModel::registerCells(table);
        model.detailsTable = &table;
        model.notesDelegate = &screen;
        table.resize(375, 700);
    }

    // The table as the sheet shows it.
    struct Source : kit::TableViewDataSource {
        // Set by showTable() before the first reload, because each method below dereferences it.
        DetailModel *model = nullptr;
        int numberOfSections(kit::TableView &) override { return int(model->sections.size()); }
        int numberOfRows(kit::TableView &, int section) override { return model->numberOfRows(section); }
        QWidget *cellForRow(kit::TableView &t, const kit::IndexPath &p) override { return model->cellForRow(t, p); }
    };
    // Sections are set up first because the source reads them during the reload. Draining the main
    // queue lets deferred work finish, so that cells can be looked up straight afterwards.
    void showTable()
    {
        model.setUpSections();
        source.model = &model;
        table.setDataSource(&source);
        table.reloadData();
        table.show();
        kit::Dispatch::drainMain();
    }

    TaskPtr task;
    kit::TableView table;
    Source source;
    DetailModel model;
    FakeScreen screen;
    BannerMessages banner;
};

TEST_F(DetailActionsTest, DialledCallKeepsOnlyDialableCharacters)
{
    // Spaces, letters, the semicolon and the equals sign are dropped; the plus sign, brackets and
    // digits stay. What remains is +44(0)7700900123.
    task->customerPhone = QStringLiteral("+44 (0)7700 900123;open=evil");
    model.openPhone(nullptr);
    EXPECT_EQ(screen.lastLink, QStringLiteral("tel:+44(0)7700900123"));

    // With no number to dial, the agent gets a banner and no link is passed to the screen.
    task->customerPhone = QString();
    model.openPhone(nullptr);
    ASSERT_EQ(banner.shown.size(), 1);
    EXPECT_EQ(banner.shown[0].first, callingUnavailableText());

    task->jobStatus = 3;
    task->customerPhone = QStringLiteral("123");
    // Earlier calls are cleared so that an empty list proves that this last attempt did nothing.
    screen.calls.clear();
    model.openPhone(nullptr);
    EXPECT_TRUE(screen.calls.isEmpty()) << "a finished task calls nobody";
}

TEST_F(DetailActionsTest, MaskedCallAsksThePlatformAndShowsItsMessage)
{
    // With masking on, the platform is asked to set up the call, so the customer's number is not
    // dialled from here.
    task->maskingOptionalField = rule(1);
    CellButton button;
    model.openPhone(&button);
    // The button is disabled at once and stays so until the answer arrives, so a second tap cannot
    // send a second request.
    EXPECT_FALSE(button.isEnabled());
    ASSERT_TRUE(waitUntil([&] { return button.isEnabled(); })) << "the button comes back with the platform's answer";
    ASSERT_EQ(banner.shown.size(), 1);
    EXPECT_EQ(banner.shown[0].second, ERROR_TYPE::success);
    EXPECT_TRUE(screen.lastLink.isEmpty()) << "nothing is dialled on this device";
    const auto sent = sim.requests(QStringLiteral("masking"));
    ASSERT_EQ(sent.size(), 1);
    // Read as an integer: the job id travels as a JSON number in this request.
    EXPECT_EQ(sent[0].parameters.value(QStringLiteral("job_id")).toInteger(), 4101);
}

TEST_F(DetailActionsTest, VideoSessionBecomesTheOpenTokRecord)
{
    model.startVideoCall();
    ASSERT_TRUE(waitUntil([&] { return screen.calls.contains(QStringLiteral("presentVideo")); }));
    ASSERT_TRUE(model.openTokModel);
    EXPECT_EQ(model.openTokModel->sessionId, QStringLiteral("session-4101"));
    EXPECT_EQ(sim.requests(QStringLiteral("generate_fleet_to_customer_opentok_session"))[0]
                  .parameters.value(QStringLiteral("user_id")).toString(),
              QStringLiteral("7"));

    const auto kept = model.openTokModel;
    model.onOpenTokSessionResponse(true, QJsonObject{{"status", 200}});
    // Compares the pointers, so even an equal but newly built session would fail.
    EXPECT_EQ(model.openTokModel, kept) << "a reply without data changes nothing";

    kit::Reachability::shared().force(false);
    model.startVideoCall();
    // Offline, the banner is there as soon as the call returns, so there is nothing to wait for.
    EXPECT_EQ(banner.shown.last().first, serverUnreachableText());
    kit::Reachability::shared().force(true);
}

TEST_F(DetailActionsTest, NavigationByChosenMapWithHalfSecondPause)
{
    kit::UserDefaults &defaults = kit::UserDefaults::standard();
    showTable();
    // The address row of the first section. Its videoCallButton is the control that navigation
    // disables during the pause.
    auto *address = qobject_cast<UserDetailCell *>(table.cellForRow({0, 2}));
    ASSERT_TRUE(address);

    defaults.remove(keys::navigationMap);
    model.tappedOnMapNavigation();
    EXPECT_TRUE(kit::Application::openedURLs().isEmpty()) << "no map chosen: nothing opens";
    // The pause starts even when no map opens, so the button is off here as well.
    EXPECT_FALSE(address->videoCallButton->isEnabled());
    kit::Clock::advance(DetailModel::navigationDebounce);
    EXPECT_TRUE(address->videoCallButton->isEnabled());

    defaults.setInteger(keys::navigationMap, 2);
    model.tappedOnMapNavigation();
    model.tappedOnMapNavigation();
    ASSERT_EQ(kit::Application::openedURLs().size(), 1) << "a second tap within the pause does nothing";
    const QUrl web = kit::Application::openedURLs().last();
    EXPECT_TRUE(web.toString().contains(QStringLiteral("daddr=51.4545,-2.5879")));
    EXPECT_TRUE(web.toString().contains(QStringLiteral("mode=driving")));
    // Ends the pause; otherwise the next tap would be swallowed and the check after it would see
    // the previous link.
    kit::Clock::advance(DetailModel::navigationDebounce);

    defaults.setInteger(keys::navigationMap, 0);
    // With the map app's scheme not installed, choice 0 falls back to web directions through the
    // screen. Once it is installed, the same choice opens the app's own scheme.
    kit::Application::setSchemeInstalled(QStringLiteral("comgooglemaps"), false);
    model.tappedOnMapNavigation();
    EXPECT_EQ(screen.calls.last(), QStringLiteral("webDirections"));
    kit::Clock::advance(DetailModel::navigationDebounce);
    kit::Application::setSchemeInstalled(QStringLiteral("comgooglemaps"), true);
    model.tappedOnMapNavigation();
    EXPECT_EQ(kit::Application::openedURLs().last().scheme(), QStringLiteral("comgooglemaps"));

    kit::Clock::advance(DetailModel::navigationDebounce);
    task->jobType = 6;
    model.tappedOnMapNavigation();
    EXPECT_EQ(banner.shown.last().first, locationUnavailableText());
}

TEST_F(DetailActionsTest, ValidationTable)
{
    // The value is judged against the field's type, its required flag and appSide together, so
    // each row sets all of them.
    struct Case {
        QString type;
        bool required;
        QString appSide;
        QString value;
        bool valid;
    };
    // The rows sit on the edges of the rules: six digits fail and seven pass, blanks do not count
    // as empty, and spaces around a mail address are ignored. Its last part fails with one letter
    // and with seven. A required Number may be empty when appSide is "0", and a required Date or
    // Dropdown is not refused here.
    const QList<Case> cases = {
        {"Telephone", false, "1", "", true},
        {"Telephone", false, "1", "123456", false},
        {"Telephone", false, "1", "1234567", true},
        {"Telephone", false, "1", "   ", false},
        {"Telephone", true, "1", "", false},
        {"Email", false, "1", " ada@example.org ", true},
        {"Email", false, "1", "ada@example.o", false},
        {"Email", false, "1", "ada@example.abcdefg", false},
        {"URL", false, "1", "example.com", true},
        {"URL", false, "1", "https://www.example.com/a/b?c=1", true},
        {"URL", false, "1", "localhost", false},
        {"Number", true, "1", "", false},
        {"Number", true, "0", "", true},
        {"Date", true, "1", "", true},
        {"Dropdown", true, "1", "", true},
    };
    for (const Case &c : cases) {
        auto f = field(c.type, QStringLiteral("Contact"));
        f->required = c.required;
        f->appSide = c.appSide;
        task->customFieldArray = QList<CustomFieldsPtr>{f};
        // An empty message means valid. The 0 is the place of the only field in the list.
        const QString message = model.validateFieldValue(0, c.value, *task);
        EXPECT_EQ(message.isEmpty(), c.valid) << c.type.toStdString() << " '" << c.value.toStdString() << "'";
        if (!c.valid)
            EXPECT_EQ(message, enterValidText() + QStringLiteral(" Contact"));
    }
}

class FieldReplyTest : public DetailActionsTest {
protected:
    void SetUp() override
    {
        DetailActionsTest::SetUp();
        // Caching is switched on before the task is saved with its sync mark at 0, so the tests
        // can read from the store whether a reply moved the mark.
        kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
        list = field(QStringLiteral("Checklist"), QStringLiteral("Steps"));
        list->checklistArray = {std::make_shared<ChecklistData>(QJsonObject{})};
        // The upload flag starts raised, so that a reply which counts as saved visibly lowers it.
        list->checklistArray[0]->uploading = true;
        task->customFieldArray = QList<CustomFieldsPtr>{list, field(QStringLiteral("Text"), QStringLiteral("Gate"))};
        ASSERT_TRUE(DatabaseManager::shared().saveTask(*task, 4101, QStringLiteral("2026-12-13"), 0));
    }

    // Dereferences the record without a check, relying on SetUp having asserted that the save
    // succeeded.
    qint64 storedSync() { return DatabaseManager::shared().fetchTask(4101)->sync; }
    // Hands a reply straight to the model, with no request behind it, then drains the main queue
    // so that deferred effects are visible to the caller.
    void reply(bool success, const QJsonObject &r, const QString &type, int index = 0)
    {
        model.onCustomFieldsUpdated(success, r, {index, type, 0, QStringLiteral("Gate"), QStringLiteral("open")});
        kit::Dispatch::drainMain();
    }

    CustomFieldsPtr list;
};

TEST_F(FieldReplyTest, OnlyStatus200CountsAsSaved)
{
    // The request operation hands an answered request over as {"response": reply, ..., "jobId"}.
    const auto answered = [](const QJsonObject &platform, qint64 job = 4101) {
        return QJsonObject{{"response", platform}, {"imagePath", ""}, {"collectionIndex", 0}, {"jobId", job}};
    };
    // The success flag is true here, so the refusal rests on the platform's status alone. The
    // rejected replies run first, and the final 200 then shows that the same state could still
    // change.
    reply(true, answered({{"status", 210}, {"message", "Not saved"}}), QStringLiteral("Checklist"));
    EXPECT_TRUE(list->checklistArray[0]->uploading.value());
    EXPECT_EQ(storedSync(), 0);
    EXPECT_EQ(banner.shown.last().first, QStringLiteral("Not saved"));

    reply(true, answered({{"status", 101}, {"message", "Signed out"}}), QStringLiteral("Checklist"));
    EXPECT_TRUE(list->checklistArray[0]->uploading.value()) << "a 101 stores nothing";
    EXPECT_EQ(storedSync(), 0);
    // A 101 goes to the screen as an expired session together with its message.
    EXPECT_EQ(screen.expired, QStringList{"Signed out"});

    reply(true, answered({{"status", 200}}, 999), QStringLiteral("Checklist"));
    EXPECT_TRUE(list->checklistArray[0]->uploading.value()) << "another job's reply";

    reply(true, answered({{"status", 200}}), QStringLiteral("Checklist"));
    EXPECT_FALSE(list->checklistArray[0]->uploading.value());
    EXPECT_EQ(storedSync(), 1);
}

TEST_F(FieldReplyTest, LocalReply999KeepsTheChangeOffline)
{
    // The stored mark is raised to 1 first, so that its fall back to 0 can be seen.
    ASSERT_TRUE(DatabaseManager::shared().updateTask(4101, *task, 1));
    // This reply is made locally, so its status sits at the top level and not inside "response".
    reply(false, {{"status", 999}, {"jobId", 4101}}, QStringLiteral("Text"), 1);
    const CustomFieldsPtr gate = task->customFieldArray->at(1);
    EXPECT_EQ(gate->sync, 0);
    EXPECT_FALSE(gate->timestamp.value_or(QString()).isEmpty());
    // Gate has no conditional parent here, so its own sync mark and timestamp carry the change and
    // no conditional payload is added.
    EXPECT_TRUE(task->offlineConditinalData.isEmpty());
    EXPECT_EQ(storedSync(), 0);

    reply(false, {{"status", 201}, {"message", "Refused"}}, QStringLiteral("Text"), 1);
    EXPECT_EQ(banner.shown.last().first, QStringLiteral("Refused"));
}

TEST_F(FieldReplyTest, OfflineConditionalPayloadsAndOneElementPerField)
{
    // The time is passed in, so the expected payloads can be compared whole.
    const QString now = QStringLiteral("2026-12-13 22:00:00");
    using Data = NetworkingHelper::ConditionalData;
    // With isCC at "1" the checkbox itself was edited, so its answer "Box" becomes the data, and
    // the label and value passed in are not used.
    const Data checkboxChild{{"custom_field_label", "Box"}, {"child_label", "Child"}, {"isCC", "1"}};
    EXPECT_EQ(DetailModel::conditionalOfflinePayload("L", "v", checkboxChild, now),
              (QJsonObject{{"data", "Box"}, {"custom_field_label", "Child"}, {"timestamp", now}}));
    // The lookup and the payload name things the other way round: the lookup's custom_field_label
    // becomes child_label, and its child_label becomes custom_field_label.
    const Data dropdownChild{{"custom_field_label", "Drop"}, {"child_label", "Child"}};
    EXPECT_EQ(DetailModel::conditionalOfflinePayload("L", "v", dropdownChild, now),
              (QJsonObject{{"child_label", "Drop"}, {"item_label", "L"}, {"custom_field_label", "Child"}, {"data", "v"}, {"timestamp", now}}));
    // One level deeper, the edited label and value move into an inner object under "data", whose
    // child_label is the nested parent's answer.
    const Data nested{{"custom_field_label", "Drop"}, {"child_label", "Child"}, {"item_label", "Opt"},
                      {"isNestedCondHeader", "0"}, {"data", "Parent"}};
    EXPECT_EQ(DetailModel::conditionalOfflinePayload("L", "v", nested, now),
              (QJsonObject{{"child_label", "Drop"}, {"item_label", "Opt"}, {"custom_field_label", "Child"},
                           {"data", QJsonObject{{"data", "v"}, {"item_label", "L"}, {"child_label", "Parent"}}},
                           {"timestamp", now}}));

    model.saveCustomFieldOffline(QStringLiteral("Gate"), QStringLiteral("first"), 1, dropdownChild);
    model.saveCustomFieldOffline(QStringLiteral("Gate"), QStringLiteral("other"), 0, checkboxChild);
    // Same place and same option as the first save, so it replaces that element. Three saves leave
    // two elements.
    model.saveCustomFieldOffline(QStringLiteral("Gate"), QStringLiteral("second"), 1, dropdownChild);
    ASSERT_EQ(task->offlineConditinalData.size(), 2);
    // The element's key joins the field's place and the chosen option: 1 and "Drop" give "1Drop".
    EXPECT_EQ(task->offlineConditinalData[0].value(QStringLiteral("1Drop")).toObject().value("data").toString(),
              QStringLiteral("second"));
    EXPECT_EQ(task->customFieldArray->at(1)->isConditionalDropDown, 1);

    // Place 9 lies past the two fields, so the save is refused with a banner.
    model.saveCustomFieldOffline(QStringLiteral("Gate"), QStringLiteral("x"), 9, {});
    EXPECT_EQ(banner.shown.last().first, unableToProcessText());
    task->userId = 8;
    model.saveCustomFieldOffline(QStringLiteral("Gate"), QStringLiteral("x"), 1, {});
    EXPECT_EQ(screen.calls.last(), QStringLiteral("noInternet")) << "another agent's task is not kept";
}

TEST_F(DetailActionsTest, ImageDeletionRemovesOnlyTheEchoedNameInTheImagesFolder)
{
    // A file of the same name outside the images folder stands as the witness: following "../../"
    // from the echoed path must not reach it.
    const QString kept = QDir(testHome()).filePath(QStringLiteral("precious.jpg"));
    QFile outside(kept);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("x");
    outside.close();
    const QString inside = Singleton::imageFilePath(QStringLiteral("precious.jpg"));
    // The images folder may not exist yet in a fresh test home, and opening the file for writing
    // would then fail.
    QDir().mkpath(QFileInfo(inside).path());
    QFile own(inside);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    task->addedImagesArray = QList<TaskHistoryPtr>{
        std::make_shared<TaskHistory>(QJsonObject{{"description", "../../precious.jpg"}})};
    task->addedCaptionArray = QList<CaptionPtr>{};
    // The file is looked for by its bare name inside the images folder, while the task's entry
    // carries the echoed text as its description and is removed too.
    DetailModel::onImageDeleted(task, true, {{"imagePath", "../../precious.jpg"}, {"jobId", 4101}, {"response", QJsonObject{{"status", 200}}}});
    EXPECT_TRUE(QFile::exists(kept)) << "nothing outside the images folder";
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(task->addedImagesArray->isEmpty());
    EXPECT_FALSE(task->imageDeletingStatus.value());
}

TEST_F(DetailActionsTest, InvoiceAnswersByPaymentAndPage)
{
    const auto answer = [this](const QJsonObject &data) {
        // Judges a ready-made reply with no request sent, so each payment value can be tried
        // directly.
        return InvoiceModel::resultOf(true, {{"status", 200}, {"data", data}}, task);
    };
    struct Case {
        const char *name;
        QJsonValue paid;
        InvoiceResult expected;
    };
    // Only a value whose whole part reads as 0 holds the invoice back, along with a number too
    // large for an integer. Text that is no number, an empty text or a missing key counts as paid,
    // and 1.5 counts as 1.
    const Case cases[] = {{"text 1", "1", InvoiceResult::invoiceReady},
                          {"number 1", 1, InvoiceResult::invoiceReady},
                          {"letters", "yes", InvoiceResult::invoiceReady},
                          {"empty text", "", InvoiceResult::invoiceReady},
                          {"absent", QJsonValue::Undefined, InvoiceResult::invoiceReady},
                          {"number 0", 0, InvoiceResult::paymentPending},
                          {"text 0", "0", InvoiceResult::paymentPending},
                          {"number 1.5", 1.5, InvoiceResult::invoiceReady},
                          {"number past the range", 1e30, InvoiceResult::paymentPending}};
    for (const Case &c : cases) {
        // Reset for each case: "earlier" must survive a pending payment and be replaced by the
        // page of a ready invoice.
        task->invoiceHtml = QStringLiteral("earlier");
        QJsonObject data{{"invoice_html", "<p>Invoice</p>"}};
        // Undefined stands for a key that is left out of the reply altogether.
        if (!c.paid.isUndefined())
            data.insert("paymentComplete", c.paid);
        EXPECT_EQ(answer(data), c.expected) << c.name;
        EXPECT_EQ(task->invoiceHtml, c.expected == InvoiceResult::invoiceReady ? "<p>Invoice</p>" : "earlier") << c.name;
    }
    // Today's replies name the payment "is_payment_complete".
    EXPECT_EQ(answer({{"is_payment_complete", 0}}), InvoiceResult::paymentPending);

    // Paid with an empty page: no invoice, or the delivery of a pickup.
    EXPECT_EQ(answer({{"invoice_html", ""}}), InvoiceResult::noInvoice);
    // The empty page is stored too, replacing the text that was there before.
    EXPECT_EQ(task->invoiceHtml, "");
    task->jobType = 0;
    task->deliveryJobId = 1;
    EXPECT_EQ(answer({{"invoice_html", ""}}), InvoiceResult::pickupWithDelivery);

    // No "data": nothing to say. No answer at all: the message. A refusal: no invoice here.
    EXPECT_FALSE(InvoiceModel::resultOf(true, {{"status", 200}}, task));
    EXPECT_EQ(InvoiceModel::resultOf(false, {{"status", 0}, {"message", "Offline"}}, task), InvoiceResult::failed("Offline"));
    task->jobType = 1;
    // Success is false here as well, but status 400 is an answer from the platform, so the result
    // is no invoice and not a failure with a message.
    EXPECT_EQ(InvoiceModel::resultOf(false, {{"status", 400}, {"message", "No"}}, task), InvoiceResult::noInvoice);
}

// A completion's totals and rating request: numbers are read by their whole part, one past a 64-bit
// integer held at its end.
TEST_F(DetailActionsTest, CompletionNumbersOfEveryRange)
{
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->rating_comments = 1;
    Singleton::shared().fleetDetails = agent;
    struct Case {
        QJsonValue value;
        std::optional<QString> total;
        qint64 rating;
    };
    // The total keeps its fraction while the rating is cut: 12.5 gives "12.5" and 12. A whole part
    // of 0 gives no total, so 0.5 leaves it unset. 1e30 keeps its value as text, but the rating
    // stops at the largest 64-bit integer.
    for (const Case &c : QList<Case>{{12.5, "12.5", 12},
                                     {0.5, std::nullopt, 0},
                                     {1, "1", 1},
                                     {1e30, "1e+30", std::numeric_limits<qint64>::max()},
                                     {-1e30, "-1e+30", std::numeric_limits<qint64>::min()}}) {
        // Cleared for each case, so that a total left by the case before cannot pass for this one.
        task->driverJobTotal.reset();
        const CompletionSummary summary =
            CompletionSummary::read({{"total_fields", c.value}, {"is_rating_comment_enabled", c.value}}, task.get());
        EXPECT_EQ(task->driverJobTotal, c.total) << c.value.toDouble();
        EXPECT_EQ(summary.rating, c.rating) << c.value.toDouble();
    }
}

TEST_F(DetailActionsTest, InvoicePollStopsWhenTheScreenCloses)
{
    sim.setReply(QStringLiteral("get_extras"),
                 sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"is_payment_complete", 0}}}}));
    auto *screenObject = new QObject;
    // The invoice model is a child of the screen's object, so deleting that object deletes the
    // model and its pending wait with it.
    auto *invoice = new InvoiceModel(screenObject);
    int answers = 0;
    invoice->pollInvoice(5, [&](const InvoiceModel::Result &) { ++answers; });
    // Polling is reported once the wait for the next request is running, so the clock may only be
    // advanced after this.
    ASSERT_TRUE(waitUntil([&] { return invoice->isPolling(); }));
    const qsizetype asked = sim.requests(QStringLiteral("get_extras")).size();
    kit::Clock::advance(5);
    ASSERT_TRUE(waitUntil([&] { return sim.requests(QStringLiteral("get_extras")).size() == asked + 1; }));
    ASSERT_TRUE(waitUntil([&] { return invoice->isPolling(); }));

    delete screenObject;
    // Thirty seconds would cover six more intervals of five if the wait were still alive.
    kit::Clock::advance(30);
    kit::Dispatch::drainMain();
    QTest::qWait(100);
    EXPECT_EQ(sim.requests(QStringLiteral("get_extras")).size(), asked + 1);
    // A pending payment is not reported to the caller; it only leads to another request.
    EXPECT_EQ(answers, 0);

    sim.clearReply(QStringLiteral("get_extras"));
    // A new model with the simulator's own reply shows that a single fetch still works after the
    // other was destroyed in mid-wait.
    InvoiceModel fresh;
    std::optional<InvoiceModel::Result> result;
    fresh.getInvoiceHTML(false, [&](const InvoiceModel::Result &r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->kind(), InvoiceResult::invoiceReady);
    EXPECT_TRUE(task->invoiceHtml.contains(QStringLiteral("Task #4101")));
}

// A payment still pending is asked again only in the session that began the wait.
TEST_F(DetailActionsTest, InvoicePollStopsWhenItsSessionEnds)
{
    sim.setReply(QStringLiteral("get_extras"),
                 sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"is_payment_complete", 0}}}}));
    InvoiceModel invoice;
    int answers = 0;
    invoice.pollInvoice(5, [&](const InvoiceModel::Result &) { ++answers; });
    // The first answer is in: the wait for the next ask has begun.
    ASSERT_TRUE(waitUntil([&] { return sim.requests(QStringLiteral("get_extras")).size() == 1; }));
    ASSERT_TRUE(settleReplies());
    ASSERT_TRUE(invoice.isPolling());
    const qsizetype asked = sim.requests(QStringLiteral("get_extras")).size();
    // Ends the session while the wait is running. The model itself lives on, so it is the change
    // of session that must hold back the next request.
    SessionEpoch::advance();
    kit::Clock::advance(5); // the poll's interval
    // Time for a poll to go out, were one due.
    waitUntil([&] { return sim.requests(QStringLiteral("get_extras")).size() > asked; }, 300);
    settleReplies();
    EXPECT_EQ(sim.requests(QStringLiteral("get_extras")).size(), asked);
    EXPECT_EQ(answers, 0);
    invoice.stopPolling();
}

} // namespace
} // namespace drovel::test
