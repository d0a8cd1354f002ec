/*
 * Checks how DetailModel turns the selected task and the signed-in agent into table cells, and
 * what it asks of its screen when a row is acted on. The usual path is that openTask publishes a
 * task, the test adjusts its fields, setUpSections works out the sections, and cell() asks the
 * model for one row whose widgets are then read. Task and agent live in the shared Singleton,
 * while requests to the screen land in FakeScreen's lists. A cell reflects the task at the moment
 * it was configured, so a test that changes the task afterwards asks for the cell again.
 */
#include "DetailFixtures.h"

#include "detail/DetailModel.h"
#include "detail/JobDescriptionCell.h"
#include "widgets/SafeTextDocument.h"
#include "widgets/UserDetailCell.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/JobListCell.h"
#include "widgets/JobDetailCell.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Reachability.h"
#include "kit/ui/TableView.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTextEdit>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using S = DETAIL_SECTION;

// Holds a table, a model and a recording screen for one test. The model is given the addresses of
// the table and the screen, so the three belong together as members and end with the fixture.
class DetailCellsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The default agent is user 7, the same user openTask assigns its tasks to, so a task
        // counts as the agent's own unless a test changes its userId.
        signInAgent();
        // Cell makers are registered by identifier before a row is asked for;
        // ReusedRowButtonsCarryOnlyTheirOwnAction later replaces one of them to force reuse.
        DetailModel::registerCells(table);
        model.detailsTable = &table;
        model.notesDelegate = &screen;
    }

    // Asks the model directly for the cell at a section and row, without going through the table's
    // own layout. The result is null when the cell is not of the requested class, which is why
    // several tests assert the pointer before using it.
    template <typename Cell>
    Cell *cell(int section, int row)
    {
        QWidget *w = model.cellForRow(table, {section, row});
        // The holder becomes the cell's parent, so Qt deletes the cell with the fixture and
        // earlier cells stay valid while a test asks for further ones.
        w->setParent(&holder);
        return qobject_cast<Cell *>(w);
    }

    kit::TableView table;
    QWidget holder;
    DetailModel model;
    FakeScreen screen;
};

// Job types 2 and 3 show the whole window, type 1 starts from the delivery time and type 0 from
// the pickup time, each followed by a word for the kind of job. A missing type or an unlisted one
// such as 6 gives a dash.
TEST_F(DetailCellsTest, TimeWindowByJobType)
{
    TasksAssignedToDate task(QJsonObject{});
    task.jobPickupDateTimeInTwelveHoursFormat = QStringLiteral("09:00 AM");
    task.jobDeliveryDateTimeInTwelveFormat = QStringLiteral("11:30 AM");
    const QList<std::pair<std::optional<qint64>, QString>> cases = {
        {std::nullopt, "-"},
        {2, "09:00 AM - 11:30 AM"},
        {3, "09:00 AM - 11:30 AM"},
        {1, "11:30 AM - " + deliveryText()},
        {0, "09:00 AM - " + pickupText()},
        {6, "-"},
    };
    for (const auto &[type, expected] : cases) {
        task.jobType = type;
        EXPECT_EQ(DetailModel::timeWindowText(task), expected);
    }
    task.jobType = 0;
    // With the job type still 0, vertical 1 changes only the trailing word: the pickup time stays
    // and the taxi text replaces the pickup text.
    task.vertical = 1;
    EXPECT_EQ(DetailModel::timeWindowText(task), "09:00 AM - " + taxiText());
}

// The same section and row yield a different cell class depending on showListCell, and the switch
// takes effect without another setUpSections.
TEST_F(DetailCellsTest, MinimisedSheetShowsTheListRow)
{
    openTask(1);
    model.setUpSections();
    EXPECT_TRUE(cell<JobDetailCell>(0, 0));
    model.showListCell = true;
    auto *row = cell<JobListCell>(0, 0);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->patternLine->isHidden());
    EXPECT_TRUE(row->secondLine->text().contains(QStringLiteral("Harbour Street")));
}

// The contact row offers its buttons at status 1 but at neither 0 nor 2. Masking takes the message
// button away only when the task belongs to the signed-in agent: with masking 1, user 7 loses it
// while a task of user 8 keeps it. An empty phone number removes the call button.
TEST_F(DetailCellsTest, ContactRowButtonsByPhoneChatMaskingAndAccount)
{
    struct Case {
        QString name;
        QString phone;
        qint64 masking;
        qint64 taskUser;
        qint64 status;
        bool call;
        bool message;
    };
    const QList<Case> cases = {
        {"phone, own task", "+44 1", 0, 7, 1, true, true},
        {"no phone, no chat", "", 0, 7, 1, false, false},
        {"masked own task", "+44 1", 1, 7, 1, true, false},
        {"masked, another agent's task", "+44 1", 1, 8, 1, true, true},
        {"assigned", "+44 1", 0, 7, 0, false, false},
        {"finished", "+44 1", 0, 7, 2, false, false},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since the expectations below are shared by all the
        // cases.
        SCOPED_TRACE(c.name.toStdString());
        TaskPtr task = openTask(c.status);
        task->customerPhone = c.phone;
        task->maskingOptionalField = rule(c.masking);
        task->userId = c.taskUser;
        model.setUpSections();
        auto *row = cell<UserDetailCell>(0, 1);
        ASSERT_TRUE(row);
        // The holder is never shown, so isVisible would be false for both buttons in every case;
        // isHidden tells whether a button was hidden explicitly.
        EXPECT_EQ(!row->actionButton->isHidden(), c.call);
        EXPECT_EQ(!row->messageButton->isHidden(), c.message);
        EXPECT_EQ(row->detailLabel->text(), QStringLiteral("Ada Lovelace"));
    }
}

// The unread count reaches a contact row by two routes, the callback on the Singleton and the
// model's own method, and they treat -1 differently: the first hides the badge, the second leaves
// it alone. Zero hides it on the second route.
TEST_F(DetailCellsTest, UnreadBadgeUpdaters)
{
    TaskPtr task = openTask(1);
    model.setUpSections();
    auto *row = cell<UserDetailCell>(0, 1);
    // Configuring the contact row is what should have installed this callback, so it is checked
    // before being called; calling an empty one would end the test with an exception.
    ASSERT_TRUE(Singleton::shared().countOfUnreadP2PChats);
    Singleton::shared().countOfUnreadP2PChats(3);
    EXPECT_EQ(row->unreadCount->text(), QStringLiteral("3"));
    EXPECT_FALSE(row->unreadCount->isHidden());
    Singleton::shared().countOfUnreadP2PChats(-1);
    EXPECT_TRUE(row->unreadCount->isHidden()) << "an unknown count hides the badge";

    // Without a phone but with customer chat, an unknown count leaves the badge as it is.
    changeAgent([](FleetInfoDetails &a) { a.murmo_chat = 1; });
    task->createdBy = 4;
    task->customerPhone = QString();
    // The row is configured again because the agent's chat setting and the task's phone have
    // changed since the first one was built.
    row = cell<UserDetailCell>(0, 1);
    model.getPeerToPeerChatUnreadCount(2);
    // The count of 2 from the previous call must survive this one, so the badge is expected to
    // read 2 afterwards.
    model.getPeerToPeerChatUnreadCount(-1);
    EXPECT_EQ(row->unreadCount->text(), QStringLiteral("2"));
    model.getPeerToPeerChatUnreadCount(0);
    EXPECT_TRUE(row->unreadCount->isHidden());
}

TEST_F(DetailCellsTest, ReusedRowButtonsCarryOnlyTheirOwnAction)
{
    changeAgent([](FleetInfoDetails &a) { a.video_Call = 1; });
    // Starts without a stored navigationMap value, so that one left by an earlier run cannot sway
    // the result.
    kit::UserDefaults::standard().remove(keys::navigationMap);
    TaskPtr task = openTask(1);
    task->createdBy = 4;
    model.setUpSections();
    auto *address = cell<UserDetailCell>(0, 2);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->detailLabel->text(), QStringLiteral("12 Harbour Street, Bristol"));
    // On the address row the video button serves for directions, which makes it the button most
    // likely to keep a wrong action when the widget is reused.
    EXPECT_EQ(address->videoCallButton->normalImage, QStringLiteral("getDirectionsSmall"));

    // The same widget, now the contact row: its video button starts only the video call.
    table.registerCell(QStringLiteral("UserDetailCell"), [address] { return address; });
    auto *contact = cell<UserDetailCell>(0, 1);
    ASSERT_EQ(contact, address);
    EXPECT_EQ(contact->trailingVideoConstraints, 66);
    contact->videoCallButton->click();
    // Comparing the whole list also catches an extra request: an action left over from the address
    // row that reached the screen would add a second entry.
    EXPECT_EQ(screen.calls, QStringList{"videoPermissions"});
}

// Walks two custom fields through status changes. A field with before_start set is editable at
// status 7 and locked at status 1, while a field with appSide 0 shows a dash for its missing
// value.
TEST_F(DetailCellsTest, ValueCellLooksByStatusAndAppSide)
{
    TaskPtr task = openTask(7);
    auto before = field(QStringLiteral("Text"), QStringLiteral("Landmark"));
    before->before_start = true;
    auto platformOnly = field(QStringLiteral("Telephone"), QStringLiteral("Phone"));
    platformOnly->appSide = QStringLiteral("0");
    task->customFieldArray = QList<CustomFieldsPtr>{before, platformOnly};
    model.setUpSections();
    // Custom fields take one section each after the fixed sections, so the first field is section
    // c and the second is c + 1, both at row 0.
    const int c = model.countBeforeCustomFields.value();

    auto *editable = cell<CustomFieldsCell>(c, 0);
    EXPECT_TRUE(editable->actionButton->isEnabled());
    EXPECT_TRUE(editable->actionButton->isSelected());
    EXPECT_EQ(editable->actionButton->shownImage(), QStringLiteral("edit"));
    EXPECT_TRUE(editable->isEditable());
    EXPECT_EQ(editable->placeholderLabel->text(), QStringLiteral("Add Landmark here"));
    EXPECT_EQ(editable->iconName(), QStringLiteral("input"));

    task->jobStatus = 1;
    auto *locked = cell<CustomFieldsCell>(c, 0);
    EXPECT_EQ(locked->actionButton->shownImage(), QStringLiteral("customLock"));
    EXPECT_FALSE(locked->takesTouches());
    // The tolerance allows for rounding in the stored alpha: 128 of 255, for example, is 0.502.
    EXPECT_NEAR(locked->valueColor().alphaF(), 0.5, 0.01);

    auto *telephone = cell<CustomFieldsCell>(c + 1, 0);
    EXPECT_EQ(telephone->detailView->toPlainText(), QStringLiteral("-"));
    task->jobStatus = 2;
    telephone = cell<CustomFieldsCell>(c + 1, 0);
    EXPECT_TRUE(telephone->actionButton->isHidden());
    EXPECT_TRUE(telephone->takesTouches()) << "a finished telephone field still takes touches";
}

// Building cells must be a pure read of the task. The archive is taken after setUpSections, so the
// comparison covers cell configuration alone.
TEST_F(DetailCellsTest, ConfiguringACellNeverChangesTheTask)
{
    TaskPtr task = openTask(4);
    auto drop = field(QStringLiteral("Conditional-Dropdown"), QStringLiteral("Kind"));
    drop->dropdown = {QStringLiteral("A"), QStringLiteral("B")};
    drop->fleetData = QStringLiteral("A,B");
    task->customFieldArray = QList<CustomFieldsPtr>{drop};
    model.setUpSections();
    const QByteArray before = task->archivedData();
    auto *shown = cell<CustomFieldsCell>(model.countBeforeCustomFields.value(), 0);
    // The fleetData text names both options, yet the cell shows no chosen value, only the prompt
    // to select; the stored text must still be there at the end.
    EXPECT_TRUE(shown->detailView->toPlainText().isEmpty());
    EXPECT_EQ(shown->placeholderLabel->text(), selectText());
    for (int row = 0; row < model.detailRows.size(); ++row)
        cell<QWidget>(0, row);
    EXPECT_EQ(task->archivedData(), before);
    EXPECT_EQ(drop->fleetData, QStringLiteral("A,B"));
}

// The spinner follows a send in progress, not the mere fact that a note is unsent. The note goes
// through three states: waiting, being sent after saveNote, and settled after noteSendFinished.
TEST_F(DetailCellsTest, NoteSpinsOnlyWhileItsSendIsInFlight)
{
    TaskPtr task = openTask(4);
    task->noteOptionalField = rule(1);
    task->addedNotesArray = QList<TaskHistoryPtr>{std::make_shared<TaskHistory>(QJsonObject{{"description", "kept"}})};
    model.setUpSections();
    // The test takes its cells straight from the model through cell(), so the table needs no data
    // source.
    table.setDataSource(nullptr);
    auto *stale = cell<NotesCell>(1, 0);
    EXPECT_FALSE(stale->activityIndicator->isAnimating()) << "an unsent note with no send on its way";
    EXPECT_TRUE(stale->actionButton->isSelected());
    EXPECT_TRUE(stale->descriptionTakesTouches());

    model.saveNote(0);
    ASSERT_EQ(screen.sent, QList<ADDED_DETAILS_TYPE>{ADDED_DETAILS_TYPE::text_added});
    // The end of a send is reported by entry rather than by row, so the entry is read from the
    // task's list once the send has begun.
    const TaskHistoryPtr sending = task->addedNotesArray->at(0);
    EXPECT_TRUE(cell<NotesCell>(1, 0)->activityIndicator->isAnimating());
    // FakeScreen only records the request and never finishes it, so the first send is still open
    // and this second call must be dropped.
    model.saveNote(0);
    EXPECT_EQ(screen.sent.size(), 1) << "one send per row at a time";

    model.noteSendFinished(sending);
    EXPECT_FALSE(cell<NotesCell>(1, 0)->activityIndicator->isAnimating());
}

// No cell is built before the deletions, so the model has to work from the row number alone. Rows
// 1 and 0 are passed on in call order, and row 5 of a two-note list is ignored.
TEST_F(DetailCellsTest, DeletingARowDoesNotNeedItsCell)
{
    TaskPtr task = openTask(4);
    task->noteOptionalField = rule(1);
    task->scannerOptionalField = rule(1);
    auto entry = [](const char *text) { return std::make_shared<TaskHistory>(QJsonObject{{"description", text}, {"id", 3}}); };
    task->addedNotesArray = QList<TaskHistoryPtr>{entry("a"), entry("b")};
    task->addedScannerArray = QList<TaskHistoryPtr>{entry("123")};
    model.setUpSections();
    model.deleteNote(1);
    model.deleteBarcode(0);
    model.deleteNote(5);
    const QList<std::pair<int, ADDED_DETAILS_TYPE>> expected = {{1, ADDED_DETAILS_TYPE::text_deleted},
                                                                {0, ADDED_DETAILS_TYPE::barcode_deleted}};
    EXPECT_EQ(screen.deletions, expected);
}

// Pictures named in a description must not be fetched or read, whether by web address, file URL or
// bare path. The evidence is the document's count of refusals, its one-pixel answer for the local
// file, and the height of the laid-out text.
TEST_F(DetailCellsTest, HtmlDescriptionLoadsNothing)
{
    const QString local = QDir::temp().filePath(QStringLiteral("drovel-description.png"));
    // The file really exists and is 600 pixels high, so if it were loaded the document would grow
    // well past the limit of 300 checked below.
    QImage(40, 600, QImage::Format_RGB32).save(local);
    TaskPtr task = openTask(4);
    // A bare path too: Qt's image layout loads what the document answers nothing for by itself.
    task->jobDescription = QStringLiteral("<p>Ring twice</p><img src=\"http://198.51.100.7/track.png\">"
                                          "<img src=\"file://%1\"><img src=\"%1\"><script>alert(1)</script>")
                               .arg(local);
    model.setUpSections();
    const int row = int(model.detailRows.indexOf(DETAIL_ROWS::description));
    // indexOf gives -1 when the description row is absent, which would otherwise be used as a row
    // number.
    ASSERT_GE(row, 0);
    auto *shown = cell<JobDescriptionCell>(0, row);
    ASSERT_TRUE(shown);
    shown->resize(375, 96);
    shown->show();
    // Rendering the widget forces the text to be laid out, and that is when images are requested;
    // without it the counts below would prove little.
    shown->grab();
    EXPECT_TRUE(shown->detailLabel->toPlainText().contains(QStringLiteral("Ring twice")));
    EXPECT_GE(shown->document->refusedResources(), 2);
    EXPECT_EQ(shown->document->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)).value<QImage>().size(),
              QSize(1, 1));
    EXPECT_LT(shown->document->size().height(), 300) << "the 600-high local image was laid out";

    // Starts as true so that the final check shows descriptionText writing false for text without
    // tags, even though its entity is still decoded.
    bool html = true;
    task->jobDescription = QStringLiteral("Plain &amp; simple");
    EXPECT_EQ(DetailModel::descriptionText(*task, &html), QStringLiteral("Plain & simple"));
    EXPECT_FALSE(html);
    QFile::remove(local);
}

} // namespace
} // namespace drovel::test
