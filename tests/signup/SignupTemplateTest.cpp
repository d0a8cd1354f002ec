// The sign-up template screen: rows, picker answers, the submission body and its replies, the
// profile's edit cycle, documents, photos and their uploads against the stand-in's storage.
#include "SignupScreenFixture.h"
#include "SimServices.h"

#include "fields/ChecklistCell.h"
#include "model/ChecklistData.h"
#include "util/AuxillaryImages.h"
#include "model/CustomFields.h"
#include "signup/SignupTemplateController.h"
#include "state/AWS.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/SceneStandIns.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/DocumentPreview.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"
#include "support/HeldReply.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Builds one entry of signup_template_data as an agent-side, optional field. The extras go in last
// and replace a default of the same key: passing app_side "2" overwrites the "1" set here, while a
// new key such as data is added.
QJsonObject field(const QString &type, const QString &label, const QJsonObject &extra = {})
{
    QJsonObject f{{"label", label}, {"display_name", label}, {"data_type", type}, {"app_side", "1"},
                  {"required", 0},  {"template_id", "Onboarding"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        f.insert(it.key(), it.value());
    return f;
}

// Drives the real form against the simulated platform. The agent and the template's fields are
// shared state outside the screen, so a test calls setAgent first, then open, and then reads or
// changes the fields through at(). A field's index is also its section in the table, so at(3) and
// section 3 are the same field.
class SignupTemplate : public SignupScreenFixture<> {
protected:
    void SetUp() override
    {
        SignupScreenFixture::SetUp();
        // The base fixture has to run first, since the storage address is built from the started
        // platform's address. That address ends in a slash, so appending s3 makes a path of its
        // own under it.
        ASSERT_TRUE(ServerSettings::setObjectStorageLoopbackOverride(sim.baseUrl() + QStringLiteral("s3")));
        kit::Reachability::shared().force(true);
    }
    void TearDown() override
    {
        SignupScreenFixture::TearDown();
        // Connection, caching choice and upload flag belong to the process, not to the fixture. A
        // test that stops at an ASSERT while offline or in the middle of an upload would otherwise
        // hand that state to the next one.
        kit::Reachability::shared().force(true);
        kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
        Singleton::shared().isUploading = false;
    }
    // Makes a new agent record with registration status 3 and the given fields. The extras are
    // merged over the profile in the same way as in field(), which is how tests add teams, a date
    // format or the consent flags.
    void setAgent(const QJsonArray &fields, const QJsonObject &extra = {})
    {
        QJsonObject profile{{"fleet_id", 31}, {"registration_status", 3}, {"signup_template_data", fields}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            profile.insert(it.key(), it.value());
        auto agent = std::make_shared<FleetInfoDetails>(profile);
        // The keys are the ones the simulated storage is set up with, so uploads succeed until
        // breakStorage swaps the secret.
        agent->aws = std::make_shared<AWS>();
        agent->aws->aws_access_key_id = sim::SimServices::storageAccessKeyId;
        agent->aws->aws_secret_key = sim::SimServices::storageSecretKey;
        Singleton::shared().fleetDetails = agent;
    }
    // Makes the form through the storyboard, as the app does, and pushes it on the fixture's
    // stack. The returned pointer is not the test's to delete, and it goes stale once the screen
    // is popped and destroyed; tests that outlive the screen hold it in a QPointer.
    SignupTemplateController *open(bool fromProfile = false, bool editable = false)
    {
        auto *screen = qobject_cast<SignupTemplateController *>(
            kit::Storyboard(QStringLiteral("Main")).instantiateViewController(SignupTemplateController::identifier));
        // Both properties are set before the push, so the form already knows its mode when it
        // comes on the stack.
        screen->setProperty("fromProfileVC", fromProfile);
        screen->setProperty("isEditable", editable);
        nav->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Drains the main queue before each look at the condition, because the state a test waits for
    // is often changed by work queued there. With no condition the default is true at once, so a
    // single drain is enough. Callers that depend on the condition assert the result.
    static bool settle(const std::function<bool()> &done = [] { return true; })
    {
        return waitUntil([&] {
            kit::Dispatch::drainMain();
            return done();
        });
    }
    // Storage refuses what is signed with a wrong key.
    static void breakStorage()
    {
        // Both objects are copied before the change. Copying the agent alone would still share its
        // AWS object, and the wrong key would then also reach whoever holds the earlier record.
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->aws = std::make_shared<AWS>(*agent->aws);
        agent->aws->aws_secret_key = QStringLiteral("not-the-key");
        Singleton::shared().fleetDetails = agent;
    }
    // Returns the shared field itself and not a copy, so a test can write through it to put the
    // form in a given state.
    static CustomFields &at(int i) { return *SignupModel::templateFields().at(i); }
    template <class Cell>
    Cell *row(SignupTemplateController *screen, int section, int row = 0)
    {
        // The section picks the field and the row counts inside it, which matters for an opened
        // checklist. The cast gives null when the cell there is of another class, so asking for
        // the wrong cell type shows at once.
        return qobject_cast<Cell *>(screen->signupTable->cellForRow({section, row}));
    }
    // Where the picker finds the agent's files: the test's own, outside the app's folders, gone with it.
    static QString pickedFolder() { return testHome() + QStringLiteral("/picked"); }
    static QString writeFile(const QString &name, qint64 size)
    {
        QDir().mkpath(pickedFolder());
        const QString path = pickedFolder() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Sets the length without building the content, so the tests at the size limit need no
        // ten-million-byte buffer.
        file.resize(size);
        return path;
    }

    // A file of its own bytes under a name that others may share.
    static QString writeFileWith(const QString &name, const QByteArray &bytes)
    {
        // The folder is named after the content in hex, so "notes" lands in 6e6f746573. Two picks
        // both called cv.pdf but with different bytes therefore come from different source files,
        // and the second cannot overwrite the first.
        const QString folder = pickedFolder() + QLatin1Char('/') + QString::fromLatin1(bytes.toHex());
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        // The file is closed by its destructor on return, so the bytes are written out before the
        // caller uses the path.
        return file.fileName();
    }
    // Picks one document for a field and waits until the upload flag is down. The ASSERT leaves
    // this helper alone; the calling test goes on after it.
    void pick(SignupTemplateController *screen, int fieldIndex, const QString &name, const QByteArray &bytes)
    {
        // The accepted document carries no field of its own, so the form has to be told beforehand
        // which field the pick belongs to.
        screen->docIndex = fieldIndex;
        screen->acceptPickedDocument(QUrl::fromLocalFile(writeFileWith(name, bytes)));
        ASSERT_TRUE(settle([&] { return !Singleton::shared().isUploading; }));
    }
    static QByteArray localCopy(int fieldIndex, int item)
    {
        // An index past the end gives an empty string, hence an empty path that cannot be opened,
        // and the answer is "(no copy)". The same happens for an entry kept as an empty string, so
        // callers need not tell the two apart.
        QFile file(QUrl(at(fieldIndex).addedLocalDocumentArray.value(item)).toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no copy)");
    }
    // What the entry opens as: its local copy while one is held (an uploaded document keeps none),
    // else the object stored at its address.
    QByteArray documentOf(int fieldIndex, int item) const
    {
        // The three fallback texts differ, so a failed comparison tells whether the entry had no
        // address in storage or had one with no object behind it.
        const QByteArray local = localCopy(fieldIndex, item);
        if (local != "(no copy)")
            return local;
        const QString address = at(fieldIndex).addedDocumentArray.value(item);
        if (!address.startsWith(sim.baseUrl() + "s3/"))
            return "(nothing)";
        // The path of a stored address starts with "/s3/", which is four characters. Cutting them
        // from "/s3/drovel/licence.txt" leaves "drovel/licence.txt", the key under which the
        // object is held.
        const auto stored = sim.services().object(QUrl(address).path().mid(4));
        return stored ? stored->body : QByteArray("(not stored)");
    }

    // Registers a plain scene for the consent screen, so the routing test can recognise by its
    // object name where the form went.
    SceneStandIns standIns{"Main", {"CheckrTNCVC"}};
};

// Every kind of row is made inside the form: none shows as a window of its own on the way, which
// would take the keys from the agent's window.
TEST_F(SignupTemplate, RowsAreNeverWindowsOfTheirOwn)
{
    // Installed on the application, this filter sees the events of every widget and notes the
    // class of each one shown as a window. It returns false so that the events still reach their
    // widgets and the form behaves as usual.
    struct ShownWindows : QObject {
        QStringList shown;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                shown << QString::fromLatin1(watched->metaObject()->className());
            return false;
        }
    } windows;
    // One field for each kind of cell, with "Office" as a hidden text row. The checklist needs an
    // item, or opening it would make no item row.
    setAgent({field("Text", "Plate"), field("Text", "Office", {{"app_side", "2"}}), field("Image", "Photo"),
              field("Checklist", "Kit", {{"data", "[{\"id\":4,\"value\":\"Helmet\",\"check\":false}]"}}),
              field("Barcode", "Code"), field("Document", "Licence")});
    qApp->installEventFilter(&windows);
    auto *screen = open();
    // Opening the checklist and reloading builds the item row and then all cells again, so windows
    // flashed up by a rebuild are caught as well as those from the first showing.
    screen->toggleChecklistRows(3);
    screen->signupTable->reloadData();
    settle();
    qApp->removeEventFilter(&windows);
    EXPECT_EQ(windows.shown.join(QStringLiteral(", ")).toStdString(), "");
    // A hidden field still has a cell, which must stay invisible inside the table. The "Plate" row
    // is the counterpart: it shows that the check can tell the two apart.
    EXPECT_FALSE(row<SignupTemplateCell>(screen, 1)->isVisibleTo(screen->signupTable));
    EXPECT_TRUE(row<SignupTemplateCell>(screen, 0)->isVisibleTo(screen->signupTable));
}

TEST_F(SignupTemplate, RowsShowTheirFieldsAsStored)
{
    // The indexes used below follow this order: 0 Shift, 1 Born, 2 Start, 3 Bad, 4 Agree, 5
    // Hidden, 6 Locked, 7 Phone. The three date values come in different shapes, and the agent's
    // date_format is given along with them.
    setAgent({field("Dropdown", "Shift", {{"data", "Morning,Night"}}), field("Date", "Born", {{"data", "1990/05/04"}}),
              field("Date-Time", "Start", {{"data", "2021-05-04 03:30 PM"}}), field("Date", "Bad", {{"data", "soon"}}),
              field("Checkbox", "Agree", {{"data", "0"}}), field("Text", "Hidden", {{"app_side", "2"}}),
              field("Number", "Locked", {{"app_side", "0"}, {"data", "7"}}), field("Telephone", "Phone")},
             {{"date_format", "dd MMM yyyy"}});
    auto *screen = open();
    EXPECT_EQ(row<SignupTemplateCell>(screen, 0)->detailTextView->toPlainText(), "Select");
    EXPECT_EQ(row<SignupTemplateCell>(screen, 1)->detailTextView->toPlainText(), SignupTemplateController::displayedDate(at(1)));
    // The line above compares the row with the function that formats it, and two empty strings
    // would pass there. This one makes sure that there is a date to show.
    EXPECT_FALSE(SignupTemplateController::displayedDate(at(1)).isEmpty());
    EXPECT_TRUE(SignupTemplateController::displayedDate(at(2)).contains("03:30"));
    // Text that cannot be read as a date leaves the row empty and is not shown raw.
    EXPECT_TRUE(row<SignupTemplateCell>(screen, 3)->detailTextView->toPlainText().isEmpty());
    auto *checkbox = row<SignupTemplateCell>(screen, 4);
    EXPECT_FALSE(checkbox->actionButton->isSelected());
    // A field hidden by app_side "2" keeps its section and shrinks to almost nothing. That is why
    // the fields after it keep their indexes, and "Locked" is still section 6.
    EXPECT_EQ(screen->heightForRow(*screen->signupTable, {5, 0}), 0.01);
    auto *locked = row<SignupTemplateCell>(screen, 6);
    // With app_side "0" the row can be read but not changed: it lets mouse events through to what
    // lies behind, and its button shows the lock picture.
    EXPECT_TRUE(locked->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(locked->actionButton->shownImage(), "iconPasswordActive");
    EXPECT_EQ(row<SignupTemplateCell>(screen, 7)->detailTextView->inputMethodHints(), Qt::ImhDialableCharactersOnly);

    // A row tap on "0" stores "false"; the button stores "true".
    screen->signupTable->tapItem({4, 0});
    EXPECT_EQ(at(4).fleetData, "false");
    screen->checkAction(row<SignupTemplateCell>(screen, 4)->actionButton);
    EXPECT_EQ(at(4).fleetData, "true");
    // Typing reaches the field when editing ends, as typed.
    auto *phone = row<SignupTemplateCell>(screen, 7);
    phone->detailTextView->setPlainText(" 555 0100\n");
    // The form finds the field from the text view it is handed. The leading space and the newline
    // must survive, so nothing may trim the text on this way.
    screen->storeFieldText(phone->detailTextView);
    EXPECT_EQ(at(7).fleetData, " 555 0100\n");
}

TEST_F(SignupTemplate, PickerAnswersWriteTheirFields)
{
    // Three fields take sections 0 to 2. Teams are enabled with an empty team name, so the team
    // row follows in section 3 and shows "Select".
    setAgent({field("Date", "Born", {{"data", "1990-05-04"}}), field("DocumentWithExpiry", "Insurance"),
              field("Dropdown", "Shift", {{"dropdown", QJsonArray{QJsonObject{{"value", "Morning"}}}}})},
             {{"is_team_enabled", 1}, {"teams", QJsonObject{{"team_id", 1}, {"team_name", ""}}}});
    // The list of team names is not part of the profile built above, so it is set on a copy of the
    // record, which then replaces the shared one before the form opens.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->teamsArray = QStringList{"North", "Docklands", "South"};
    Singleton::shared().fleetDetails = agent;
    auto *screen = open();
    EXPECT_EQ(screen->signupModel.sections.last(), DETAIL_SECTION::teams);
    EXPECT_EQ(row<SignupTemplateCell>(screen, 3)->detailTextView->toPlainText(), "Select");

    screen->showExpiryDatePicker(1);
    ASSERT_TRUE(screen->customPicker);
    // The same answer method serves both kinds of date picker, and the show call before it decides
    // the target. Here the date must go to the expiry date and leave the field's own answer empty.
    screen->pickerDidSelectDate("2027-01-31");
    EXPECT_EQ(at(1).expiryDate, "2027-01-31");
    EXPECT_TRUE(at(1).fleetData.isEmpty());
    screen->showDatePicker(at(0), 0);
    screen->pickerDidCancel();
    EXPECT_TRUE(at(0).fleetData.isEmpty()); // cancelling empties the date

    // Offline with app caching: a list choice is kept, a date is not.
    kit::Reachability::shared().force(false);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    screen->showDropdownList(2);
    screen->didSelectItem("Morning", 2, false, 0, 0);
    EXPECT_EQ(at(2).fleetData, "Morning");
    screen->showDatePicker(at(0), 0);
    screen->pickerDidSelectDate("2000-01-01");
    // The cancelled picker above had already emptied this field, so finding it still empty means
    // that the date picked offline was refused. The message tells the agent why.
    EXPECT_TRUE(at(0).fleetData.isEmpty());
    EXPECT_TRUE(messages.contains("Unable to connect with the server. Check your internet connection and try again."));
    kit::Reachability::shared().force(true);

    screen->showTeamPicker();
    // The team is not a template field, so -1 stands where a field's index would go. The last
    // number is the place in the list: Docklands comes second, so it is 1.
    screen->didSelectItem("Docklands", -1, false, 0, 1);
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->teams->teamName, "Docklands");
    EXPECT_EQ(screen->submissionBody().value("team"), "Docklands");
    // An answer for the team must not spill into a field, so the dropdown chosen earlier is looked
    // at again.
    EXPECT_EQ(at(2).fleetData, "Morning"); // no field changed
    screen->showTeamPicker();
    // An empty answer with the third argument true leaves the team chosen before in place.
    screen->didSelectItem(QString(), -1, true, 0, 0);
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->teams->teamName, "Docklands");
    // The picker's end brings both keyboard observers back.
    kit::NotificationCenter::defaultCenter().post(kit::Keyboard::willShowNotification,
                                                  {{kit::Keyboard::frameEndKey, QRectF(0, 500, 375, 300)}});
    // The keyboard's frame is 300 high and the form rests at 50, so the constraint becomes 350. It
    // goes back to 50 when the keyboard hides, which also proves that the second observer is
    // there.
    EXPECT_EQ(screen->bottomConstraint, 350);
    kit::NotificationCenter::defaultCenter().post(kit::Keyboard::willHideNotification);
    EXPECT_EQ(screen->bottomConstraint, 50);
}

TEST_F(SignupTemplate, TheBodyCarriesEachFieldByItsType)
{
    // The fields are put by hand into states that are awkward to reach through the screen, and one
    // body is then built from all of them. The names say what sets the document fields apart: no
    // documents, two documents, no date.
    setAgent({field("DocumentWithExpiry", "NoDocs"), field("DocumentWithExpiry", "TwoDocs"),
              field("DocumentWithExpiry", "NoDate"), field("Dropdown", "Shift", {{"data", "Night"}}),
              field("Text", "Plate", {{"data", "KA-01"}}), field("Table", "Grid", {{"data", "t"}}),
              field("Image", "Photo")});
    auto *screen = open();
    // A date without any document means nothing to send: the expected entry has both data and
    // expiry_date empty, although the date is set here.
    at(0).expiryDate = QString("2027-01-01");
    at(1).addedDocumentArray = {"https://s.example/a.pdf", "https://s.example/b.pdf"};
    at(1).expiryDate = QString("2027-02-02");
    // One entry is already stored and the other is still a path on the device. The body must carry
    // the first alone.
    at(2).addedDocumentArray = {"https://s.example/c.pdf", "/data/DrovelAgent/21-local.pdf"};
    // No value is different from an empty one. With nullopt the key expiry_date is left out of the
    // entry, while the field without documents above still sends it as an empty string.
    at(2).expiryDate = std::nullopt;
    at(3).fleetData.clear();
    at(6).imageArray = QJsonArray{"https://s.example/p.png", "Photo_still_uploading.png"};
    const QJsonObject body = screen->submissionBody();
    const QJsonArray fields = body.value("fields").toArray();
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[0].toObject(), (QJsonObject{{"label", "NoDocs"}, {"data", ""}, {"expiry_date", ""}}));
    EXPECT_EQ(fields[1].toObject().value("data"), "https://s.example/a.pdf, https://s.example/b.pdf");
    EXPECT_EQ(fields[1].toObject().value("expiry_date"), "2027-02-02");
    EXPECT_FALSE(fields[2].toObject().contains("expiry_date"));
    EXPECT_EQ(fields[2].toObject().value("data"), "https://s.example/c.pdf"); // nothing local goes as an address
    // The cleared answer goes out empty and does not fall back to the "Night" the template gave,
    // so an agent can take a choice back.
    EXPECT_EQ(fields[3].toObject().value("data"), "");
    EXPECT_EQ(fields[4].toObject().value("data"), "KA-01");
    EXPECT_EQ(fields[5].toObject().value("data"), "t");
    EXPECT_FALSE(fields[6].toObject().value("data").toString().contains("uploading"));
    // The template's name is taken from the fields, where field() writes it as template_id.
    EXPECT_EQ(body.value("template_name"), "Onboarding");
    EXPECT_EQ(body.value("tags"), "");
    // This agent has no teams enabled and the form was not opened for editing from the profile, so
    // neither key may appear.
    EXPECT_FALSE(body.contains("team"));
    EXPECT_FALSE(body.contains("is_editable"));
}

TEST_F(SignupTemplate, ContinueChecksWaitsAndRoutes)
{
    // Both text fields are required but the first already has an answer, so only "Second" can be
    // named in the alert. The two checkr values make a consent due, which decides where the form
    // goes after it is accepted.
    setAgent({field("Text", "First", {{"required", 1}, {"fleet_data", "x"}}), field("Text", "Second", {{"required", 1}}),
              field("Image", "Photo")},
             {{"checkr", 1}, {"checkr_authorization", 0}});
    auto *screen = open();
    screen->continueAction();
    ASSERT_TRUE(kit::AlertController::presentedAlert());
    EXPECT_EQ(kit::AlertController::presentedAlert()->alertTitle(), "Field(s) Mandatory");
    EXPECT_EQ(kit::AlertController::presentedAlert()->message(), "\nCustom Fields\n- Second\n");
    kit::AlertController::presentedAlert()->dismiss(false);
    settle();
    at(1).fleetData = "y";

    // A photo still in the image folder holds the template back.
    at(2).imageArray = QJsonArray{"Photo_waiting.png"};
    // The name in the array is not enough for this case: the file has to lie in the image folder
    // too. Both are taken away again below, so that the next refusal can only come from the upload
    // flag.
    Auxillary::saveImageFile("Photo_waiting.png", QImage(4, 4, QImage::Format_RGB32));
    screen->continueAction();
    EXPECT_EQ(messages.last(), "Please wait Image is uploading...");
    Auxillary::removeImageFile("Photo_waiting.png");
    at(2).imageArray = QJsonArray();
    // So does any upload still running.
    Singleton::shared().isUploading = true;
    screen->continueAction();
    Singleton::shared().isUploading = false;
    // Three attempts were turned down so far, for the empty field, the waiting photo and the
    // running upload. None of them may have reached the platform.
    EXPECT_TRUE(sim.requests("submit_signup_template").isEmpty());

    // The status comes as the text "4" and must end up as the number 4 in the agent's record.
    sim.setReply("submit_signup_template",
                 sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"registration_status", "4"}}}}));
    screen->continueAction();
    ASSERT_TRUE(settle([&] { return nav->topViewController()->objectName() == "CheckrTNCVC"; }));
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, 4);
    EXPECT_EQ(nav->topViewController()->property("currentIndex"), 0);

    // Without a consent due the screen goes back.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    // Marks the consent as given on a copy of the record, then pops the consent screen so that the
    // form is on top again. The same accepted answer now has to lead elsewhere.
    agent->checkrAuth = 1;
    Singleton::shared().fleetDetails = agent;
    nav->popViewController(false);
    settle();
    screen->continueAction();
    // The form may be destroyed by then, so its pointer is compared and not followed.
    ASSERT_TRUE(settle([&] { return nav->topViewController() != screen; }));
}

// The overlay a signature's storage upload raised comes down with the upload, also when the form
// closed before it answered.
TEST_F(SignupTemplate, ASignatureUploadLowersItsOverlayWithTheFormGone)
{
    // The signature field is at index 1, the number handed to the pad and to signatureSaved below.
    setAgent({field("Text", "a"), field("Signature", "Sign")});
    // The QPointer becomes null when the form is destroyed, which is how the test knows that the
    // upload really outlived it.
    QPointer<SignupTemplateController> screen(open());
    QImage drawing(40, 20, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    const QString name = "Sign_Signature.png";
    screen->showSignaturePad(1);
    screen->signatureSaved(name, drawing, ImageType::signupSignatureImage, 1);
    // The file is there as soon as signatureSaved returns. Without this check, its absence further
    // down could also mean that it had never been written.
    ASSERT_TRUE(QFileInfo::exists(Singleton::imageFilePath(name)));
    closeTopScreen(*nav);
    ASSERT_FALSE(screen);
    // The upload's answer removes the photo's file for a form that has gone.
    ASSERT_TRUE(settle([&] { return !QFileInfo::exists(Singleton::imageFilePath(name)); }));
    // The overlay works with a delay on the app's clock, so time is moved on before looking. An
    // overlay that was still due would otherwise go unnoticed.
    kit::Clock::advance(1);
    settle();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay is left up";
}

// The registration is the agent's record: a form the platform took after the screen had gone still
// moves it on, and the overlay comes down.
TEST_F(SignupTemplate, ARegistrationTakenAfterTheFormHasGoneIsKept)
{
    setAgent({field("Text", "First", {{"fleet_data", "x"}})});
    QPointer<SignupTemplateController> screen(open());
    sim.setReply("submit_signup_template",
                 sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"registration_status", "4"}}}}));
    // The first lambda sends the form, and the second pops the screen while the platform's reply
    // is held back. The QPointer shows that the form is gone before the reply is let through.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "submit_signup_template", [&] { screen->continueAction(); }, [&] { nav->popViewController(false); },
        screen));
    // The record still has the 3 from setAgent here, so the 4 below can only come from the reply
    // released on the next line.
    ASSERT_NE(Singleton::shared().fleetDetails.load()->registrationStatus, 4);
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settle([] { return Singleton::shared().fleetDetails.load()->registrationStatus == 4; }));
    kit::Clock::advance(1);
    settle();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
}

TEST_F(SignupTemplate, TheProfileEditsInACycle)
{
    setAgent({field("Text", "Plate", {{"fleet_data", "KA-01"}})});
    auto *readOnly = open(true, false);
    EXPECT_FALSE(readOnly->continueButton);
    // A read-only profile turns the field's app_side from "1" to "0", the value that locks a row.
    // The change is made in the shared field, so the second half of the test sets the agent up
    // anew.
    EXPECT_EQ(at(0).appSide, "0");
    nav->popViewController(false);
    settle();

    setAgent({field("Text", "Plate", {{"fleet_data", "KA-01"}})});
    auto *screen = open(true, true);
    // An editable profile opens locked, with "Edit" on the button. The first press unlocks the
    // rows and turns it to "Save"; the second submits, and the reply brings "Edit" back.
    EXPECT_EQ(screen->continueButton->text(), "Edit");
    EXPECT_TRUE(row<SignupTemplateCell>(screen, 0)->testAttribute(Qt::WA_TransparentForMouseEvents));
    screen->continueAction();
    EXPECT_EQ(screen->continueButton->text(), "Save");
    EXPECT_FALSE(row<SignupTemplateCell>(screen, 0)->testAttribute(Qt::WA_TransparentForMouseEvents));
    screen->continueAction();
    ASSERT_TRUE(settle([&] { return screen->continueButton->text() == "Edit"; }));
    // The same request serves the sign-up and the profile, and this flag marks the profile's edit.
    // Afterwards the form stays on top, where a sign-up would move on.
    EXPECT_EQ(sim.requests("submit_signup_template").last().parameters.value("is_editable"), 1);
    EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(SignupTemplate, DocumentsAreCheckedCopiedUploadedAndRemoved)
{
    setAgent({field("Text", "a"), field("Text", "b"), field("DocumentWithExpiry", "Licence")});
    auto *screen = open();
    screen->docIndex = 2;
    // The ending is compared with its case: "cv.PDF" is turned away while "cv.pdf" is taken below.
    screen->acceptPickedDocument(QUrl::fromLocalFile(writeFile("cv.PDF", 100)));
    EXPECT_EQ(messages.last(), "Unsupported Format");
    // The limit counts decimal megabytes and is itself too much: 10'000'000 bytes are refused and
    // 9'999'999 are accepted. With 1024-based megabytes this file would have passed.
    screen->acceptPickedDocument(QUrl::fromLocalFile(writeFile("big.pdf", 10'000'000)));
    EXPECT_EQ(messages.last(), "File size should not greater than 10 MB");
    EXPECT_TRUE(at(2).addedDocumentArray.isEmpty());

    screen->acceptPickedDocument(QUrl::fromLocalFile(writeFile("cv.pdf", 9'999'999)));
    // Copied on a worker first.
    ASSERT_TRUE(settle([&] { return at(2).addedDocumentArray.size() == 1; }));
    // For documents the answer is a marker of progress and not an address: "Doc Uploading" while
    // one is on its way, "DocAdded" once stored, and empty after a failure.
    EXPECT_EQ(at(2).fleetData, "Doc Uploading");
    EXPECT_TRUE(Singleton::shared().isUploading);
    // While it uploads nothing is removed.
    screen->confirmDeleteDocument(0, 2);
    EXPECT_EQ(messages.last(), "Please wait document is uploading...");
    screen->acceptPickedDocument(QUrl::fromLocalFile(writeFile("cv.pdf", 10)));
    ASSERT_TRUE(settle([&] { return at(2).addedDocumentArray.size() == 2; }));
    // Each entry is its own copy until its upload, which may already have answered, replaces it.
    const auto namesCopy = [&](const QString &entry, const QString &number) {
        return entry.endsWith("/" + number + "-cv.pdf") || entry.startsWith(sim.baseUrl() + "s3/");
    };
    // The number joins the field's index and the entry's place: field 2 with entries 0 and 1 gives
    // 20 and 21.
    EXPECT_TRUE(namesCopy(at(2).addedDocumentArray.at(0), "20")) << at(2).addedDocumentArray.at(0).toStdString();
    EXPECT_TRUE(namesCopy(at(2).addedDocumentArray.at(1), "21")) << at(2).addedDocumentArray.at(1).toStdString();
    // The flag stands for both uploads. Once it is down, each entry must hold a storage address
    // and none may still be a path on the device.
    ASSERT_TRUE(settle([&] { return !Singleton::shared().isUploading; }));
    EXPECT_EQ(at(2).fleetData, "DocAdded");
    for (const QString &entry : at(2).addedDocumentArray)
        EXPECT_TRUE(entry.startsWith(sim.baseUrl() + "s3/")) << entry.toStdString();
    // Once uploaded, the device keeps no copy of the agent's document.
    EXPECT_FALSE(QFileInfo::exists(Singleton::agentFilePath("20-cv.pdf")));
    EXPECT_FALSE(QFileInfo::exists(Singleton::agentFilePath("21-cv.pdf")));

    at(2).expiryDate = QString("2027-01-01");
    screen->deleteDocument(2, 0);
    // One document is left after the first removal, so its expiry date must stay. Removing the
    // last one empties the date to an empty string; it is not reset to no value, so the optional
    // can still be read.
    EXPECT_EQ(at(2).expiryDate, "2027-01-01");
    screen->deleteDocument(2, 0);
    EXPECT_TRUE(at(2).expiryDate->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Singleton::agentFilePath("21-cv.pdf")));

    // Pictures open in the image preview, by their ending; ".jpg" is not one of them.
    at(2).addedDocumentArray = {"https://s.example/scan.png", "https://s.example/scan.jpg"};
    screen->openAttachment(ImageType::document, 1, 2);
    EXPECT_FALSE(screen->imagesPreview);
    screen->openAttachment(ImageType::document, 0, 2);
    EXPECT_TRUE(screen->imagesPreview);
    screen->dismissImagePreview();
    // The two arrays run side by side, one address and one local copy for each index, so they are
    // cleared together. The next pick is entry 0 again, and its copy would be 20-cv.pdf.
    at(2).addedDocumentArray.clear();
    at(2).addedLocalDocumentArray.clear();

    // A failed upload takes its entry and its copy away.
    breakStorage();
    screen->acceptPickedDocument(QUrl::fromLocalFile(writeFile("cv.pdf", 10)));
    ASSERT_TRUE(settle([&] { return !Singleton::shared().isUploading; }));
    EXPECT_TRUE(at(2).addedDocumentArray.isEmpty());
    EXPECT_TRUE(at(2).fleetData.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Singleton::agentFilePath("20-cv.pdf")));
}

// Each entry's document is its own: no road makes two entries share a file.
TEST_F(SignupTemplate, DocumentCopiesNeverShareAFile)
{
    // One expected result: the bytes that the given entry of the given field must open as once the
    // case has run.
    struct Copy {
        int field;
        int item;
        QByteArray bytes;
    };
    // A case sets up its own fields, brings entries into them by some road and lists what each
    // must hold. The last copy in the list is the one removed afterwards, so a case needs at least
    // two.
    struct Case {
        const char *name;
        QJsonArray fields;
        std::function<void(SignupTemplateController *)> run;
        QList<Copy> copies;
    };
    const QJsonArray licence{field("Text", "a"), field("Text", "b"), field("DocumentWithExpiry", "Licence")};
    // Twelve fields are needed to reach index 11. Just 1 and 11 take documents; the rest are text
    // to fill the places between.
    QJsonArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(i == 1 || i == 11 ? field("Document", QString("Doc%1").arg(i)) : field("Text", QString("T%1").arg(i)));
    const QList<Case> cases{
        {"picked again after the first was removed", licence,
         [&](SignupTemplateController *screen) {
             pick(screen, 2, "cv.pdf", "first cv");
             pick(screen, 2, "cv.pdf", "second cv");
             screen->deleteDocument(2, 0);
             // The first two picks were entries 0 and 1. Removing entry 0 moves the second
             // document to 0, so this pick becomes entry 1, the number under which the second one
             // was copied. A name made from the index alone would overwrite it.
             pick(screen, 2, "cv.pdf", "third cv");
         },
         {{2, 0, "second cv"}, {2, 1, "third cv"}}},
        {"field 1's twelfth and field 11's second", twelve,
         [&](SignupTemplateController *screen) {
             // Eleven older entries, 0 to 10, make the next pick entry 11. Each gets an empty
             // local copy beside it, so that both arrays stay the same length and the new entry
             // has the same index in each.
             for (int i = 0; i < 11; ++i) {
                 at(1).addedDocumentArray << QString("https://s.example/old%1.pdf").arg(i);
                 at(1).addedLocalDocumentArray << QString();
             }
             at(11).addedDocumentArray = {"https://s.example/old.pdf"};
             at(11).addedLocalDocumentArray = {QString()};
             // Field 1 with entry 11 and field 11 with entry 1 both join to 111, and both files
             // are called a.pdf. Index and name alone cannot tell these two copies apart.
             pick(screen, 1, "a.pdf", "field one");
             pick(screen, 11, "a.pdf", "field eleven");
         },
         {{1, 11, "field one"}, {11, 1, "field eleven"}}},
        {"downloaded where an earlier document's copy lies", licence,
         [&](SignupTemplateController *screen) {
             // Leaves a file at the place that field 2 and entry 0 point to. Opening the entry
             // must fetch the stored document and not show this leftover.
             QFile earlier(Singleton::agentFilePath("20.txt"));
             ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
             earlier.write("last year's licence");
             earlier.close();
             sim.services().storeObject("drovel/licence.txt", {"this year's licence", "text/plain", {}, {}});
             at(2).addedDocumentArray = {sim.baseUrl() + "s3/drovel/licence.txt"};
             at(2).addedLocalDocumentArray = {QString()};
             screen->signupTable->reloadData();
             screen->openAttachment(ImageType::document, 0, 2);
             // The preview appears after the download, so it has to be waited for. An ASSERT that
             // fails here leaves the case's lambda, and the checks on its copies still run.
             ASSERT_TRUE(settle([&] { return nav->presentedViewController(); }));
             auto *preview = qobject_cast<kit::DocumentPreview *>(nav->presentedViewController());
             ASSERT_TRUE(preview);
             EXPECT_EQ(preview->text(), "this year's licence");
             nav->dismiss(false);
             settle([&] { return !nav->presentedViewController(); });
             pick(screen, 2, "notes.txt", "notes");
         },
         {{2, 0, "this year's licence"}, {2, 1, "notes"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the whole folder of copies, found through a made-up file name in it. Files of an
        // earlier case could otherwise change which names are free and hide a clash.
        QDir(QFileInfo(Singleton::agentFilePath("x")).path()).removeRecursively();
        setAgent(c.fields);
        auto *screen = open();
        c.run(screen);
        for (const Copy &copy : c.copies)
            EXPECT_EQ(documentOf(copy.field, copy.item), copy.bytes) << copy.field << "/" << copy.item;
        // Removing one entry takes only its own copy.
        const Copy last = c.copies.last();
        // With two copies the second is removed and the first must still open as before. Were they
        // sharing a file, this removal would take the other's document with it.
        screen->deleteDocument(last.field, last.item);
        for (const Copy &copy : c.copies.mid(0, c.copies.size() - 1))
            EXPECT_EQ(documentOf(copy.field, copy.item), copy.bytes) << copy.field << "/" << copy.item;
        nav->popViewController(false);
        settle();
    }
}

TEST_F(SignupTemplate, PhotosGetTheirOwnNamesAndLeaveNoFiles)
{
    setAgent({field("Image", "Photo")});
    auto *screen = open();
    // Fixes the clock at one moment, so the two photos stored next cannot be told apart by the
    // time they were taken.
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0), Qt::UTC));
    const QImage image(8, 8, QImage::Format_RGB32);
    screen->storePickedImage(image, 0, false);
    screen->storePickedImage(image, 0, false);
    ASSERT_EQ(at(0).imageArray.size(), 2);
    EXPECT_NE(at(0).imageArray[0], at(0).imageArray[1]);
    // The file's name is kept now, because the upload replaces the entry with a storage address
    // and the check for the leftover file needs it.
    const QString first = at(0).imageArray[0].toString();
    EXPECT_EQ(at(0).fleetData, "Doc Uploading");
    ASSERT_TRUE(settle([&] { return !Singleton::shared().isUploading; }));
    EXPECT_EQ(at(0).fleetData, "ImageAdded");
    EXPECT_TRUE(at(0).imageArray[0].toString().startsWith(sim.baseUrl()));
    EXPECT_TRUE(at(0).imageArray[1].toString().startsWith(sim.baseUrl()));
    EXPECT_FALSE(QFileInfo::exists(Singleton::imageFilePath(first)));

    breakStorage();
    screen->storePickedImage(image, 0, false);
    ASSERT_TRUE(settle([&] { return !Singleton::shared().isUploading; }));
    // The refused third photo takes its own entry away, so the count is back at two and the stored
    // photos are untouched.
    EXPECT_EQ(at(0).imageArray.size(), 2);
    EXPECT_TRUE(at(0).fleetData.isEmpty());
}

// A sign-up picture goes on only once its file is written: with a folder that takes no file the agent
// hears it was not saved and the field does not show it; with the folder there it is uploaded.
TEST_F(SignupTemplate, APictureWhoseFileIsNotWrittenIsNotTaken)
{
    const QString notSaved = QStringLiteral("The picture could not be saved on this device and was not kept. Please take it again.");
    // Any name will do here, since only the folder around it is wanted.
    const QString folder = QFileInfo(Singleton::imageFilePath(QStringLiteral("x"))).absolutePath();
    for (const bool signature : {false, true}) {
        for (const bool writable : {true, false}) {
            SCOPED_TRACE(std::string(signature ? "signature" : "photo") + (writable ? ", saved" : ", not saved"));
            messages.clear();
            setAgent({field("Image", "Photo"), field("Signature", "Sign")});
            auto *screen = open();
            QDir(folder).removeRecursively();
            // Puts a plain file where the folder should be. The folder can then neither be written
            // into nor be made again, which fails the save without touching any permissions.
            if (!writable)
                ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));
            QImage drawing(40, 20, QImage::Format_RGB32);
            drawing.fill(Qt::white);
            if (signature) {
                screen->showSignaturePad(1);
                screen->signatureSaved(QStringLiteral("Sign_Signature.png"), drawing, ImageType::signupSignatureImage, 1);
            } else {
                screen->storePickedImage(drawing, 0, false);
            }
            // The picture is written on a worker, so the pool is waited for first, then the
            // replies, then the flag. Waiting for the flag alone could end before the upload had
            // begun.
            QThreadPool::globalInstance()->waitForDone();
            settleReplies();
            ASSERT_TRUE(settle([] { return !Singleton::shared().isUploading; }));
            // Signatures are kept as a list of strings and photos as a JSON array, so the photos
            // are converted for the same checks to serve both.
            const QStringList shown = signature ? at(1).addedSignatureArray : [&] {
                QStringList out;
                for (const QJsonValue &v : at(0).imageArray)
                    out << v.toString();
                return out;
            }();
            if (writable) {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_TRUE(shown.first().startsWith(sim.baseUrl() + "s3/")) << shown.first().toStdString();
                EXPECT_FALSE(messages.contains(notSaved));
            } else {
                EXPECT_TRUE(shown.isEmpty()) << shown.join(u',').toStdString();
                EXPECT_TRUE(messages.contains(notSaved)) << messages.join(u'|').toStdString();
            }
            // Clears the blocking file away for the next round. In the saved case a folder lies
            // there, which this call does not remove.
            QFile::remove(folder);
            // A signature that was not kept may leave its pad open, so it is closed before the
            // form is popped.
            if (screen->signatureView)
                screen->closeSignaturePad();
            nav->popViewController(false);
            settle();
        }
    }
}

// A photo's overlay goes with its encoding however the photo's road ends: sent, refused by storage,
// its screen closed, or the session ended before the written photo came back.
TEST_F(SignupTemplate, APhotosOverlayComesDownHoweverItsRoadEnds)
{
    // The four ways a photo's road can end. Each starts from a new agent with working keys, so the
    // broken storage of one round does not reach the next.
    enum class End { sent, refused, screenClosed, sessionEnded };
    for (const End end : {End::sent, End::refused, End::screenClosed, End::sessionEnded}) {
        SCOPED_TRACE(int(end));
        setAgent({field("Image", "Photo")});
        if (end == End::refused)
            breakStorage();
        QPointer<SignupTemplateController> screen(open());
        screen->storePickedImage(QImage(8, 8, QImage::Format_RGB32), 0, false);
        // The form is closed before the worker is waited for, so the written photo comes back to a
        // screen that no longer exists.
        if (end == End::screenClosed) {
            closeTopScreen(*nav);
            ASSERT_FALSE(screen);
        }
        QThreadPool::globalInstance()->waitForDone();
        // The order matters: the photo is written by now but its result has not been handed back.
        // Advancing the epoch in between makes it arrive in a later session than the one it was
        // taken in.
        if (end == End::sessionEnded)
            SessionEpoch::advance();
        settleReplies();
        settle([] { return !Singleton::shared().isUploading; });
        // Twice the delay is enough for an overlay that was still waiting to come up, so one left
        // behind would be seen.
        kit::Clock::advance(ActivityIndicator::showDelay * 2);
        EXPECT_TRUE(settle([] { return !ActivityIndicator::shared().isShowing(); })) << "the overlay is left up";
        if (screen)
            nav->popViewController(false);
        // Put down by hand, so that no ending can pass a raised flag on to the next round.
        Singleton::shared().isUploading = false;
        settle();
    }
}

TEST_F(SignupTemplate, ASignatureIsStoredOrTheAgentIsToldAndMayTryAgain)
{
    setAgent({field("Text", "a"), field("Signature", "Sign")});
    auto *screen = open();
    QImage drawing(40, 20, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    const QString name = "Sign_Signature.png";
    // Signs once and waits for the storage's answer. The pad is opened only when none is up, as a
    // stored signature closes it and a failed one leaves it. The checks right after signatureSaved
    // look at the state before any reply is handled: the field says "Uploading" and lists the
    // file's name.
    const auto sign = [&] {
        if (!screen->signatureView)
            screen->showSignaturePad(1);
        ASSERT_TRUE(screen->signatureView);
        screen->signatureSaved(name, drawing, ImageType::signupSignatureImage, 1);
        EXPECT_EQ(at(1).fleetData, "Uploading");
        EXPECT_EQ(at(1).addedSignatureArray, QStringList{name});
        EXPECT_TRUE(Singleton::shared().isUploading);
        ASSERT_TRUE(settle([&] { return !Singleton::shared().isUploading; }));
        // Passes the overlay's delay before the callers look for it, so that an overlay still due
        // would be showing.
        kit::Clock::advance(ActivityIndicator::showDelay);
        kit::Dispatch::drainMain();
    };

    sign();
    // A signature's answer is the storage address itself, the same text as its entry in the array,
    // where a document's answer is a marker.
    const QString address = at(1).fleetData;
    EXPECT_TRUE(address.startsWith(sim.baseUrl() + "s3/")) << address.toStdString();
    EXPECT_EQ(at(1).addedSignatureArray, QStringList{address});
    EXPECT_FALSE(screen->signatureView);
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    EXPECT_FALSE(QFileInfo::exists(Singleton::imageFilePath(name)));
    EXPECT_EQ(screen->submissionBody().value("fields").toArray().at(1).toObject().value("data"), address);
    EXPECT_TRUE(messages.isEmpty());

    // A second signature replaces the first; when it cannot be stored the agent is told, the field
    // holds none and the pad stays for another try.
    breakStorage();
    sign();
    EXPECT_EQ(messages, QStringList{"Unable to upload image in Sign. Please try again"});
    // The first signature's address was given up when the second was signed, so a failure leaves
    // the field empty and does not bring the earlier one back.
    EXPECT_TRUE(at(1).fleetData.isEmpty());
    EXPECT_TRUE(at(1).addedSignatureArray.isEmpty());
    EXPECT_TRUE(screen->signatureView);
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    EXPECT_FALSE(QFileInfo::exists(Singleton::imageFilePath(name)));
    EXPECT_EQ(screen->submissionBody().value("fields").toArray().at(1).toObject().value("data"), "");

    // Types other than the template's signature are not this screen's.
    screen->signatureSaved(name, drawing, ImageType::signatureImage, 1);
    EXPECT_TRUE(at(1).addedSignatureArray.isEmpty());
    EXPECT_FALSE(Singleton::shared().isUploading);
}

TEST_F(SignupTemplate, ChecklistsAndBarcodes)
{
    setAgent({field("Checklist", "Empty"),
              field("Checklist", "Kit", {{"data", "[{\"id\":4,\"value\":\" Helmet \",\"check\":false}]"}}),
              field("Barcode", "Code")});
    auto *screen = open();
    // A checklist without items has nothing to open: the agent gets a message and the section
    // stays at no rows.
    screen->toggleChecklistRows(0);
    EXPECT_EQ(messages.last(), "No data found");
    EXPECT_EQ(screen->signupTable->numberOfRows(0), 0);
    screen->toggleChecklistRows(1);
    settle();
    EXPECT_EQ(screen->signupTable->numberOfRows(1), 1);
    auto *item = row<ChecklistCell>(screen, 1);
    ASSERT_TRUE(item);
    // The stored value is " Helmet " with spaces around it; the title shows it trimmed.
    EXPECT_EQ(item->checklistTitle->text(), "Helmet");
    screen->signupTable->tapItem({1, 0});
    EXPECT_TRUE(at(1).checklistArray[0]->check.value_or(false));
    // The stored text had no space after the colon, so finding one here shows that the answer is
    // written out anew from the items. The field's data gets the same text, which keeps the two in
    // step.
    EXPECT_TRUE(at(1).fleetData.contains("\"check\": true"));
    EXPECT_EQ(at(1).data, at(1).fleetData);
    screen->toggleChecklistRows(1);
    EXPECT_EQ(screen->signupTable->numberOfRows(1), 0);

    screen->storeScannedBarcode("ignored"); // no barcode row chosen yet
    EXPECT_TRUE(at(2).fleetData.isEmpty());
    // Editing a barcode row is what names the target of the next scan. Before it the scanned text
    // has no row to go to and is dropped.
    screen->barcodeEditingBegan(2);
    screen->storeScannedBarcode("ABC-123");
    EXPECT_EQ(at(2).data, "ABC-123");
    EXPECT_EQ(at(2).fleetData, "ABC-123");
    // The cell is fetched after the scan and must show a filled row: its button is not selected
    // and the placeholder is hidden.
    auto *barcode = row<CustomBarCodeCell>(screen, 2);
    EXPECT_FALSE(barcode->actionButton->isSelected());
    EXPECT_FALSE(barcode->placeholderLabel->isVisibleTo(barcode));
}

} // namespace
} // namespace drovel::test
