// The payout account screen against the stand-in: the registration form, the fetched account with
// the sections its provider needs, the document, validation, the update and deletion.
#include "support/ConsoleCapture.h"
#include "support/SimScreenFixture.h"

#include "fields/CreateTaskCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "net/APIPaths.h"
#include "state/BankDetailsDelegate.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "util/DefaultsKeys.h"
#include "wallet/BankDetails.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/media/ImagePicker.h"
#include "kit/media/ImagePickerProvider.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/DocumentPicker.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Storyboard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovel::test {
namespace {

// A company account as the platform reports it. The gaps matter: only the last four digits of the
// account number are held, city and state are empty, and fields_needed names them together with
// the document. The currency is in small letters, the status is a text, and the parts of the birth
// date are numbers without leading zeros.
QJsonObject registeredAccount()
{
    return QJsonDocument::fromJson(R"({"status":200,"message":"ok","data":{
        "account_id":"acct_9",
        "bank_details":{"account_number":"6789","country":"US","currency":"usd","routing_number":"110000000"},
        "fields_needed":["legal_entity.address.city","legal_entity.address.state","legal_entity.verification.document"],
        "legal_entity":{"first_name":"Asha","last_name":"Rao","type":"company","business_name":"Cart Co",
            "business_tax_id":0,"email":"asha@mail.example.com","phone":"5550100200",
            "dob":{"year":1990,"month":5,"day":17},
            "address":{"city":"","line1":"1 Main St","state":""},
            "verification":{"status":"2"}}}})").object();
}

// Counts how often the screen reports that it has closed. It is a QObject as well as a delegate
// because the screen receives it through a property that holds a QObject pointer.
struct Home : QObject, BankDetailsDelegate {
    int closed = 0;
    void bankDetailsDidClose() override { ++closed; }
};

class PayoutAccount : public SimScreenFixture {
protected:
    const QString detailsPath = api::getStripeDetailsFleet;

    // With bankInfoRequired at 0 the screen opened from the menu fetches the account first. Canada
    // is paired with US dollars on purpose: the currency must then come from these settings and
    // not from the country. The details object is new for each test because the screen's replies
    // write into it.
    void SetUp() override
    {
        SimScreenFixture::SetUp();
        agent->bankInfoRequired = 0;
        agent->stripeDetails = std::make_shared<StripeDetails>();
        agent->stripeDetails->country = "CA";
        agent->stripeDetails->currency = "USD";
        agent->stripeDetails->status = 2;
        Singleton::shared().appWindow = window.get();
    }
    // The properties are set before the push because the screen consults them as it opens. The
    // wait is for a fetch, so bankInfoRequired must be 0 here. In a test that opens the screen
    // twice, the first request already satisfies that wait.
    BankDetails *pushFromMenu()
    {
        auto *screen = qobject_cast<BankDetails *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(BankDetails::identifier));
        screen->setProperty("fromSideMenu", true);
        screen->setProperty("delegate", QVariant::fromValue<QObject *>(&home));
        nav->pushViewController(screen, false);
        settle([&] { return !sim.requests(detailsPath).isEmpty(); });
        settleReplies();
        return screen;
    }
    // The canned account is set before the screen opens, as the fetch goes out at once. Waiting
    // for isRegistered makes sure the reply has been taken in, not just asked for.
    BankDetails *registered()
    {
        sim.setReply(detailsPath, sim::SimReply::json(registeredAccount()));
        BankDetails *screen = pushFromMenu();
        settle([&] { return screen->isRegistered; });
        return screen;
    }
    // Asks the screen for the cell and not the table, so a row can be read without scrolling to
    // it. A row of another cell kind gives "?".
    static QString rowText(BankDetails *screen, int section, int row)
    {
        auto *cell = qobject_cast<CreateTaskCell *>(screen->cellForRow(*screen->bankDetailsTable, {section, row}));
        return cell ? cell->textViewCell->toPlainText() : QString("?");
    }
    static QString rowTitle(BankDetails *screen, int section, int row)
    {
        auto *cell = qobject_cast<CreateTaskCell *>(screen->cellForRow(*screen->bankDetailsTable, {section, row}));
        return cell ? cell->placeHolderLabel->text() : QString("?");
    }
    // GoogleTest builds a new fixture for each test, so the closing count starts at 0 every time.
    Home home;
};

TEST_F(PayoutAccount, WithoutAnAccountTheFetchTurnsTheScreenIntoTheRegistrationForm)
{
    BankDetails *screen = pushFromMenu();
    EXPECT_EQ(asked(detailsPath).last().value("stripe_connect_version").toInt(), 1);
    settle([&] { return screen->footerView; });
    EXPECT_FALSE(screen->isRegistered);
    EXPECT_EQ(screen->bankDetailsArray,
              (QList<BankDetailTypes>{BankDetailTypes::accountNo, BankDetailTypes::routingNumber, BankDetailTypes::accountType}));
    // The fixture set this to 0. The fetch that found no account turned it to 1.
    EXPECT_EQ(Singleton::shared().fleetDetails->bankInfoRequired, 1);
    // The form holds the country's name, while the request further down carries its code, CA.
    EXPECT_EQ(screen->registerBankDetails.country, "Canada");
    EXPECT_EQ(screen->registerBankDetails.currency, "USD") << "the payout settings' currency overrides the country's";
    EXPECT_TRUE(screen->footerView);
    EXPECT_EQ(screen->navigation->editButton->text(), "History");
    // Canada has its own name for the routing number, so the title of this row depends on the
    // country.
    EXPECT_TRUE(rowTitle(screen, 1, 1).contains("Transit number"));

    // Company adds the business rows; Individual removes them again.
    screen->onListItemPicked("Company", 12, false, 0);
    // The three bank rows plus the business name and the tax id make five.
    EXPECT_EQ(screen->bankDetailsArray.size(), 5);
    EXPECT_EQ(screen->bankDetailsArray.last(), BankDetailTypes::taxId);
    screen->onListItemPicked("Individual", 12, false, 0);
    EXPECT_EQ(screen->bankDetailsArray.size(), 3);

    // Registering a company with the tax id left empty still sends it.
    RegisterBankDetailsModel &form = screen->registerBankDetails;
    form.firstName = "Asha";
    form.lastName = "Rao";
    // The date has a year and a month but no day, so the first save is refused with the date
    // message and the form stays open.
    form.dob = "1990-5";
    form.accountNo = "000123456789";
    screen->termsCheckboxChanged(true);
    screen->onListItemPicked("Company", 12, false, 0);
    form.businessName = "Cart Co";
    // The tax id is left empty and its row hidden. The key must still be in the request, while an
    // empty routing number is left out of it.
    form.isTaxIdFieldVisible = false;
    screen->saveAction();
    EXPECT_TRUE(messages.contains("Something wrong in Date Field"));
    form.dob = "1990-05-17";
    screen->saveAction();
    settle([&] { return !sim.requests(api::registerStripeAccount).isEmpty(); });
    const QJsonObject sent = asked(api::registerStripeAccount).last();
    EXPECT_EQ(sent.value("dob_day").toString(), "17");
    EXPECT_EQ(sent.value("bank_account_country").toString(), "CA");
    EXPECT_EQ(sent.value("bank_account_type").toString(), "company");
    EXPECT_TRUE(sent.contains("business_tax_id"));
    EXPECT_FALSE(sent.contains("routing_number"));
    // An accepted registration takes the requirement back from 1 to 0, which is what makes later
    // openings fetch the account.
    settle([&] { return Singleton::shared().fleetDetails->bankInfoRequired == 0; });
    EXPECT_EQ(Singleton::shared().fleetDetails->stripeDetails->status, 2);
    // One closing for two saves: the refused one did not report any.
    EXPECT_EQ(home.closed, 1);
}

// The registration form that asks nothing first (the start-up prompt, the menu while the platform
// requires an account) shows its rows as it opens.
TEST_F(PayoutAccount, TheRegistrationFormThatAsksNothingShowsItsRows)
{
    struct Road {
        const char *name;
        bool fromMenu;
    };
    // Both roads have bankInfoRequired at 1, so no reply arrives that could trigger a reload. The
    // rows have to come from the opening itself.
    for (const Road road : {Road{"the start-up prompt", false}, Road{"the menu, an account required", true}}) {
        SCOPED_TRACE(road.name);
        agent->bankInfoRequired = 1;
        auto *screen = qobject_cast<BankDetails *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(BankDetails::identifier));
        screen->setProperty("fromSideMenu", road.fromMenu);
        screen->setProperty("delegate", QVariant::fromValue<QObject *>(&home));
        nav->pushViewController(screen, false);
        settle();
        EXPECT_TRUE(sim.requests(detailsPath).isEmpty());
        // The personal section with its four rows and the bank section are all this form shows.
        // The address and document sections depend on what a fetched account needs.
        ASSERT_EQ(screen->bankDetailsTable->numberOfSections(), 2);
        EXPECT_EQ(screen->bankDetailsTable->numberOfRows(0), 4);
        EXPECT_TRUE(rowTitle(screen, 0, 0).contains("First Name")) << qPrintable(rowTitle(screen, 0, 0));
        EXPECT_TRUE(rowTitle(screen, 1, 0).contains("Account Number")) << qPrintable(rowTitle(screen, 1, 0));
        // The screen is taken off the stack so that the second road starts from the root again.
        nav->popViewController(false);
        settle();
    }
}

TEST_F(PayoutAccount, AtStartUpSkipLeavesAndStopsThePrompt)
{
    // Starts as true so that the change made by Skip can be seen.
    kit::UserDefaults::standard().setBool(keys::skipOfBankDetails, true);
    auto *screen = qobject_cast<BankDetails *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(BankDetails::identifier));
    screen->setProperty("delegate", QVariant::fromValue<QObject *>(&home));
    // The screen is presented, not pushed, and fromSideMenu is left unset. That is what makes it
    // the start-up prompt, with Skip where the menu version has History.
    nav->present(screen, false);
    settle();
    EXPECT_TRUE(sim.requests(detailsPath).isEmpty()) << "the registration form asks nothing";
    EXPECT_EQ(screen->navigation->editButton->text(), "Skip");
    EXPECT_TRUE(screen->navigation->backButton->isHidden());
    screen->navigation->editButton->click();
    settle([&] { return !nav->presentedViewController(); });
    EXPECT_FALSE(kit::UserDefaults::standard().boolValue(keys::skipOfBankDetails));
    EXPECT_EQ(home.closed, 1);
}

TEST_F(PayoutAccount, AFetchedAccountShowsWhatTheProviderStillNeeds)
{
    // Replaces the fixture's Canada before the fetch, so the routing row has to take the Swiss
    // title.
    agent->stripeDetails->country = "CH";
    BankDetails *screen = registered();
    // The last three sections follow from fields_needed: the address entries bring the address
    // section, and the verification document brings both its purpose and the document itself.
    EXPECT_EQ(screen->sectionsArray,
              (QList<BankDetailsType>{BankDetailsType::personalDetails, BankDetailsType::bankDetails, BankDetailsType::address,
                                      BankDetailsType::documentPurpose, BankDetailsType::document}));
    // A registered account adds contact rows to the three bank rows, and the type "company" adds
    // the business name and the tax id at the end.
    EXPECT_EQ(screen->bankDetailsArray,
              (QList<BankDetailTypes>{BankDetailTypes::accountNo, BankDetailTypes::routingNumber, BankDetailTypes::accountType,
                                      BankDetailTypes::email, BankDetailTypes::phoneNumber, BankDetailTypes::companyPhoneNumber,
                                      BankDetailTypes::businessName, BankDetailTypes::taxId}));
    EXPECT_EQ(screen->statusLabel->text(), "Unverified");
    EXPECT_EQ(Singleton::shared().fleetDetails->stripeDetails->status, 2);
    // Just the last four digits are held, so the row shows them behind a fixed mask of twelve x.
    EXPECT_EQ(rowText(screen, 1, 0), "xxxx xxxx xxxx 6789");
    EXPECT_TRUE(rowTitle(screen, 1, 1).contains("Swiss Interbank Clearing Number (SIC/euroSIC)"));
    EXPECT_EQ(screen->registerBankDetails.currency, "USD");
    EXPECT_EQ(screen->registerBankDetails.accountType, "Company");
    EXPECT_EQ(screen->registerBankDetails.bankAddress, screen->bankDataModel->address) << "one address object";
    // City, line1 and state each get a row, also the two that came empty, since those are the ones
    // the agent has to fill in.
    EXPECT_EQ(screen->numberOfRows(*screen->bankDetailsTable, 2), 3) << "the address rows the reply carried";
    EXPECT_EQ(screen->numberOfRows(*screen->bankDetailsTable, 4), 0) << "no document held";
    EXPECT_DOUBLE_EQ(screen->heightForHeader(*screen->bankDetailsTable, 3), 0.01);
    EXPECT_EQ(screen->heightForHeader(*screen->bankDetailsTable, 4), 30);

    // Typing into the address writes into the account's address model.
    screen->storeCellText("Zurich", 2, 0);
    EXPECT_EQ(screen->bankDataModel->address->city, "Zurich");
    // Row 4 of the bank section is the phone number. A lone "0" counts as no number and is stored
    // as empty.
    screen->storeCellText("0", 1, 4);
    EXPECT_EQ(screen->registerBankDetails.phoneNumber, "");
}

// An accepted update's "data" "status" becomes the payout settings' status: a number by its whole
// part, one past a 64-bit integer held at its end; a text only when it holds an integer.
TEST_F(PayoutAccount, AnUpdatedAccountsStatusIsAWholeNumberOfTheReply)
{
    auto *screen = qobject_cast<BankDetails *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(BankDetails::identifier));
    ASSERT_TRUE(screen);
    struct Case {
        QJsonValue status;
        qint64 stored;
    };
    // The order of the cases matters. 1.9 is cut to 1, not rounded to 2, and the text "1e30" that
    // follows must leave that 1 standing. The last two numbers lie far outside 64 bits and stop at
    // the largest and the smallest value.
    for (const Case &c : QList<Case>{{3, 3},
                                     {"1", 1},
                                     {1.9, 1},
                                     {"1e30", 1}, // a text that holds no integer leaves it
                                     {1e30, std::numeric_limits<qint64>::max()},
                                     {-1e30, std::numeric_limits<qint64>::min()}}) {
        BankDetails::storeStripeStatus({{"status", 200}, {"message", "Saved"}, {"data", QJsonObject{{"status", c.status}}}});
        EXPECT_EQ(Singleton::shared().fleetDetails->stripeDetails->status, c.stored) << c.status.toVariant().toString().toStdString();
    }
    delete screen;
}

TEST_F(PayoutAccount, SavingChecksTheDocumentTheBankFieldsAndTheAddressBeforeUpdating)
{
    BankDetails *screen = registered();
    // The account came with a tax id of 0, so a usable one is filled in here; the single message
    // expected below is then about the document.
    screen->registerBankDetails.taxId = "12-3456789";
    // The terms box is left off to show that saving an account already registered does not ask for
    // it: the only message is the one about the document.
    screen->registerBankDetails.tncCheckBox = false;
    messages.clear();
    screen->saveAction();
    EXPECT_EQ(messages, QStringList{"Document is required"});

    // A new currency means the bank details have to be sent again, and for that the four digits
    // held are not enough.
    screen->registerBankDetails.currency = "CAD";
    messages.clear();
    EXPECT_FALSE(screen->validateForm());
    EXPECT_EQ(messages, QStringList{"Please re-enter Account Number"}) << "a changed currency needs the whole number";
    // Puts the currency back, so that the later saves get past the bank check and reach the
    // document and the address.
    screen->registerBankDetails.currency = "USD";

    // A picked png becomes an image document; capitals are refused.
    QTemporaryDir files;
    // The space in the name is deliberate: the stored copy must drop it, giving a name that ends
    // in "-myid.png".
    const QString png = files.filePath("my id.png");
    QImage(4, 4, QImage::Format_RGB32).save(png);
    // The same picture under an ending in capitals, so the refusal can only be due to the name.
    QFile::copy(png, files.filePath("scan.PNG"));
    screen->registerBankDetails.selectedPurpose = "Dispute Evidence";
    messages.clear();
    // The 4 is the index of the document section. It also starts the name of the copy the screen
    // makes.
    screen->checkPickedDocument(files.filePath("scan.PNG"), 4);
    EXPECT_EQ(messages, QStringList{"Unsupported Format"});
    screen->checkPickedDocument(png, 4);
    // Read, copied and decoded on a worker, under the overlay.
    ASSERT_TRUE(settle([&] { return screen->registerBankDetails.documentData.has_value(); }));
    EXPECT_EQ(screen->registerBankDetails.docType, ImageType::bankDocImage);
    EXPECT_TRUE(QFileInfo(screen->registerBankDetails.documentURL).fileName().startsWith("4"));
    EXPECT_TRUE(screen->registerBankDetails.documentURL.endsWith("-myid.png"));
    EXPECT_EQ(screen->numberOfRows(*screen->bankDetailsTable, 4), 1);

    messages.clear();
    screen->saveAction();
    // The document now passes, so the check gets as far as the address, where the city is still
    // empty.
    EXPECT_EQ(messages, QStringList{"Please enter City"});
    screen->bankDataModel->address->city = "Zurich";
    screen->bankDataModel->address->state = "ZH";
    screen->saveAction();
    settle([&] { return !sim.requests(api::updateStripeDetailsFleet).isEmpty(); });
    // The wait was for the details request, and the document's request is already there by then.
    EXPECT_TRUE(sim.requests(api::updateStripeDocsFleet).value(0).body.contains("name=\"stripe_doc\""));
    EXPECT_EQ(sim.requests(api::updateStripeDocsFleet).value(0).parameters.value("stripe_purpose").toString(), "dispute_evidence");
    const QJsonObject sent = asked(api::updateStripeDetailsFleet).last();
    EXPECT_FALSE(sent.contains("bank_details")) << "a four-character account number sends no bank details";
    const QJsonObject entity = sent.value("legal_entity").toObject();
    // The address goes out whole, with the unchanged line1 next to the two parts that were filled
    // in.
    EXPECT_EQ(entity.value("address").toObject(), (QJsonObject{{"city", "Zurich"}, {"line1", "1 Main St"}, {"state", "ZH"}}));
    // The parts of the date are sent as texts and keep the form they came in: month 5 stays "5"
    // and does not become "05".
    EXPECT_EQ(entity.value("dob").toObject(), (QJsonObject{{"day", "17"}, {"month", "5"}, {"year", "1990"}}));
    EXPECT_EQ(entity.value("type").toString(), "company");
    // Once uploaded, the device keeps no copy of the agent's document.
    const QString path = screen->registerBankDetails.documentURL;
    EXPECT_FALSE(QFileInfo::exists(path));

    // Removing the document keeps its path.
    screen->deleteDocument(4);
    // Only the bytes are dropped. The path stays as it was, although the file it names is already
    // gone.
    EXPECT_FALSE(screen->registerBankDetails.documentData);
    EXPECT_EQ(screen->registerBankDetails.documentURL, path);
}

// The stored number is shown masked; the mask is never the value, whatever the agent does in the row.
TEST_F(PayoutAccount, TheMaskedAccountNumberIsNeverStoredOrSent)
{
    BankDetails *screen = registered();
    // The text typed into the focused row, the number of Backspaces that follow, and the value
    // that must be stored once the row loses focus.
    struct Case {
        const char *road;
        QString typed;
        int erased;
        QString stored;
    };
    const Case cases[] = {
        {"tapped and left empty", "", 0, "6789"},
        {"typed and erased again", "12", 2, "6789"},
        {"a new number", "000123456789", 0, "000123456789"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        // Cases share one screen, so the stored number is put back and the table reloaded.
        // Otherwise the row would still show the number typed in the case before.
        screen->registerBankDetails.accountNo = "6789";
        screen->bankDetailsTable->reloadData();
        screen->bankDetailsTable->scrollToRow({1, 0}, kit::TableView::ScrollPosition::top);
        // The cell must be the one in the table and not a fresh one from the screen, because it
        // has to take the keyboard focus.
        auto *cell = qobject_cast<CreateTaskCell *>(screen->bankDetailsTable->cellForRow({1, 0}));
        ASSERT_TRUE(cell);
        kit::Dispatch::drainMain();
        FieldTextView *text = cell->textViewCell;
        ASSERT_EQ(text->toPlainText(), "xxxx xxxx xxxx 6789");
        ASSERT_TRUE(text->becomeFirstResponder());
        // Focus clears the mask, so digits typed next are not appended to it. The stored number is
        // untouched at this point.
        EXPECT_EQ(text->toPlainText(), "");
        text->typeText(c.typed);
        for (int i = 0; i < c.erased; ++i)
            QTest::keyClick(text, Qt::Key_Backspace);
        // Losing focus is what commits the text. An empty row at that moment means "unchanged":
        // after typing "12" and two Backspaces the stored value is still 6789.
        text->resignFirstResponder();
        EXPECT_EQ(screen->registerBankDetails.accountNo, c.stored);
        EXPECT_TRUE(screen->validateBankFields());
        const QJsonObject sent = screen->updateParameters();
        EXPECT_FALSE(QJsonDocument(sent).toJson().contains("xxxx"));
        if (c.stored == "6789") {
            EXPECT_EQ(text->toPlainText(), "xxxx xxxx xxxx 6789") << "the row shows the stored number again";
            EXPECT_FALSE(sent.contains("bank_details"));
        } else {
            // Only a newly typed number produces a bank_details part, and it holds the full number
            // as typed.
            EXPECT_EQ(sent.value("bank_details").toObject().value("account_number").toString(), c.stored);
        }
    }
}

// A taken or picked photo is uploaded as what it is: a JPEG under a name of its own, never under an
// empty name or that of a file picked before it.
TEST_F(PayoutAccount, APhotoGoesUpUnderItsOwnNameAndType)
{
    // The camera and the photo library both draw on this provider, so the two roads get the same 8
    // by 8 picture.
    auto device = std::make_shared<kit::ImagePickerProvider>();
    device->image = QImage(8, 8, QImage::Format_RGB32);
    device->image.fill(Qt::darkGreen);
    kit::ImagePicker::setProvider(device);
    QTemporaryDir files;
    const QString pdf = files.filePath("statement.pdf");
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("%PDF-1.4 statement");
    out.close();
    struct Case {
        const char *road;
        bool fileFirst;
        bool camera;
    };
    // The second road picks a pdf first, leaving a name and a type behind that the photo has to
    // replace.
    const Case cases[] = {{"a camera photo", false, true}, {"a library photo after a pdf", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        BankDetails *screen = registered();
        // The tax id and the address parts are what the save would otherwise stop at before any
        // upload.
        screen->registerBankDetails.taxId = "12-3456789";
        screen->bankDataModel->address->city = "Zurich";
        screen->bankDataModel->address->state = "ZH";
        if (c.fileFirst) {
            screen->registerBankDetails.selectedPurpose = "Dispute Evidence";
            screen->checkPickedDocument(pdf, 4);
            ASSERT_TRUE(settle([&] { return screen->registerBankDetails.documentData.has_value(); }));
            ASSERT_EQ(screen->registerBankDetails.docType, ImageType::bankDocuments);
        }
        c.camera ? screen->openCamera() : screen->openPhotoLibrary();
        // The change of type shows that the photo has arrived. Waiting for documentData would not
        // do in the second road, as the pdf has already filled it.
        ASSERT_TRUE(settle([&] { return screen->registerBankDetails.docType == ImageType::bankDocImage; }));
        // The second road adds to the requests of the first, so the upload is counted from here.
        const auto before = sim.requests(api::updateStripeDocsFleet).size();
        screen->saveAction();
        ASSERT_TRUE(settle([&] { return sim.requests(api::updateStripeDocsFleet).size() == before + 1; }));
        const QByteArray body = sim.requests(api::updateStripeDocsFleet).last().body;
        // Captures the file name and the content type of the document part. The pattern runs
        // through the blank line after the part's headers, so its end is the first byte of the
        // file. Latin-1 turns each byte into one character, which keeps that position valid in the
        // raw body too.
        const QRegularExpressionMatch part = QRegularExpression(
            R"re(name="stripe_doc"; filename="([^"]*)"\r\nContent-Type: ([^\r]*)\r\n\r\n)re").match(QString::fromLatin1(body));
        ASSERT_TRUE(part.hasMatch());
        EXPECT_TRUE(part.captured(1).endsWith("-photo.jpeg")) << part.captured(1).toStdString();
        EXPECT_EQ(part.captured(2), "application/jpeg");
        // FF D8 is the marker that opens a JPEG file. It proves the bytes match the type, where
        // the name alone would not.
        EXPECT_TRUE(body.mid(part.capturedEnd(), 2) == QByteArray("\xFF\xD8")) << "JPEG bytes";
        // The photo's own copy was sent, and none stays once uploaded.
        EXPECT_TRUE(screen->registerBankDetails.documentURL.endsWith("-photo.jpeg"));
        EXPECT_TRUE(settle([&] { return !QFile::exists(screen->registerBankDetails.documentURL); }));
        nav->popViewController(false);
    }
}

// A picked path that is no plain file (a FIFO here) is not read: nothing waits for a writer.
TEST_F(PayoutAccount, APickedFifoIsRefusedWithoutWaiting)
{
    BankDetails *screen = registered();
    screen->registerBankDetails.selectedPurpose = "Dispute Evidence";
    QTemporaryDir files;
    const QString fifo = files.filePath("statement.pdf");
    // The name ends in .pdf so that the refusal comes from the kind of file and not from its
    // ending.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    screen->checkPickedDocument(fifo, 4);
    // Refused before any copy starts: no worker is left reading the FIFO (one would wait for a writer).
    const bool refused = settleBackgroundWork();
    if (!refused) {
        // A copy waits on the FIFO: a writer that closes at once lets it end, and the run with it.
        const int writer = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        // Opened for writing without blocking, a FIFO gives an error when nobody is reading it.
        // There is then no descriptor to close.
        if (writer >= 0)
            ::close(writer);
        settleBackgroundWork();
    }
    EXPECT_TRUE(refused) << "a copy was started";
    EXPECT_FALSE(screen->registerBankDetails.documentData);
    EXPECT_EQ(screen->numberOfRows(*screen->bankDetailsTable, 4), 0);
}

// The payout form takes picked documents by the same size rule as the task and the sign-up template.
TEST_F(PayoutAccount, APickedDocumentOverTheLimitIsRefused)
{
    BankDetails *screen = registered();
    screen->registerBankDetails.selectedPurpose = "Dispute Evidence";
    QTemporaryDir files;
    const QString pdf = files.filePath("statement.pdf");
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Resizing makes a file of the exact length without writing its content. The limit counts
    // decimal millions, so 10,000,000 bytes is already too much although it is less than 10 * 1024
    // * 1024 = 10,485,760.
    out.resize(10'000'000);
    out.close();
    messages.clear();
    screen->checkPickedDocument(pdf, 4);
    EXPECT_EQ(messages, QStringList{"File size should not greater than 10 MB"});
    EXPECT_FALSE(screen->registerBankDetails.documentData);
    // One byte below the limit is accepted. The QFile is closed by now, and resize then works on
    // the file by its name.
    out.resize(9'999'999);
    screen->checkPickedDocument(pdf, 4);
    ASSERT_TRUE(settle([&] { return screen->registerBankDetails.documentData.has_value(); }));
    EXPECT_EQ(screen->registerBankDetails.documentData->size(), 9'999'999);
}

TEST_F(PayoutAccount, ThePhoneRowKeepsOneKeyboardBar)
{
    BankDetails *screen = registered();
    // The row index used throughout this test holds only while the phone number is the fifth bank
    // row, so this stops the test if the order changes.
    ASSERT_EQ(screen->bankDetailsArray.value(4), BankDetailTypes::phoneNumber);
    kit::TableView &table = *screen->bankDetailsTable;
    table.scrollToRow({1, 4}, kit::TableView::ScrollPosition::top);
    // Rows are handed out again from the pool of the cells made so far.
    for (int i = 0; i < 12; ++i) {
        // Each round reloads and goes to row 4 or row 0 in turn, so cells move between the phone
        // row and one without a bar. A bar added on each use without removing the old one would
        // pile up here.
        table.reloadData();
        table.scrollToRow({1, i % 2 ? 0 : 4}, kit::TableView::ScrollPosition::top);
    }
    // Walks all cells under the table, also those no longer on show, and counts only bars that are
    // direct children of the cell.
    for (CreateTaskCell *row : table.findChildren<CreateTaskCell *>())
        EXPECT_LE(row->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly).size(), 1) << "a reused row keeps one bar";
    auto *cell = qobject_cast<CreateTaskCell *>(table.cellForRow({1, 4}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(qobject_cast<QToolBar *>(kit::Keyboard::inputAccessoryView(cell->textViewCell))) << "Done stays on the phone row";
}

// A row of the registration form the agent taps is the one typed into.
TEST_F(PayoutAccount, ATappedRowIsTheOneTypedInto)
{
    BankDetails *screen = pushFromMenu();
    ASSERT_FALSE(screen->isRegistered);
    // Keyboard focus needs an active window. Without one the click below could not give it to the
    // row.
    window->widget()->activateWindow();
    kit::TableView &table = *screen->bankDetailsTable;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        table.scrollToRow({0, row}, kit::TableView::ScrollPosition::none);
        kit::Dispatch::drainMain();
        auto *cell = qobject_cast<CreateTaskCell *>(table.cellForRow({0, row}));
        ASSERT_TRUE(cell);
        // Qt delivers mouse events of a scrolling text field to its viewport, so the click has to
        // go there and not to the field itself.
        QWidget *area = cell->textViewCell->viewport();
        QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
        kit::Dispatch::drainMain();
        EXPECT_TRUE(cell->textViewCell->isEditing());
        // The keys go to whichever widget has the focus, not to the cell by name. A tap that left
        // the focus in another row would put the text there, and the next check would fail.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dana"));
        EXPECT_EQ(cell->textViewCell->toPlainText(), "Dana");
    }
}

TEST_F(PayoutAccount, ThePrivacyPageIsTheConfiguredOne)
{
    const char *variable = "DROVEL_PAYMENT_PRIVACY_PAGE";
    // Read before the variable is set, so that the built-in address is at hand for the fallback
    // check.
    const QString builtIn = ServerSettings::paymentPrivacyPageAddress();
    EXPECT_TRUE(builtIn.startsWith("https://"));
    qputenv(variable, "http://pay.example.com/privacy");
    EXPECT_EQ(ServerSettings::paymentPrivacyPageAddress(), builtIn) << "https only";
    // An https address replaces the built-in one. It points at the local machine, so the test does
    // not depend on an outside server.
    qputenv(variable, "https://127.0.0.1:1/privacy");
    EXPECT_EQ(ServerSettings::paymentPrivacyPageAddress(), "https://127.0.0.1:1/privacy");

    BankDetails *screen = pushFromMenu();
    kit::Reachability::shared().force(false); // the page itself is not fetched here
    screen->termsLinkTapped();
    // The page may be presented by the navigation controller or by the screen, so both are looked
    // at.
    const auto page = [&] { return nav->presentedViewController() ? nav->presentedViewController() : screen->presentedViewController(); };
    ASSERT_TRUE(settle([&] { return page(); }));
    EXPECT_EQ(page()->property("webUrl").toUrl(), QUrl("https://127.0.0.1:1/privacy"));
    // Reachability and the environment belong to the whole process, so both are put back for the
    // tests that follow.
    kit::Reachability::shared().force(true);
    qunsetenv(variable);
}

TEST_F(PayoutAccount, CancellingTheDatePickerEmptiesTheBirthDate)
{
    BankDetails *screen = registered();
    // Row 2 of the personal section is the birth date; the picker is opened for that row.
    screen->bankDetailsTable->scrollToRow({0, 2}, kit::TableView::ScrollPosition::top);
    screen->showDatePicker(2);
    ASSERT_TRUE(screen->customPicker);
    screen->pickerDidCancel();
    // The account came with a birth date, so an empty value shows that cancelling clears it and
    // does not merely leave it unchanged.
    EXPECT_EQ(screen->registerBankDetails.dob, "");
    EXPECT_FALSE(screen->customPicker);
}

TEST_F(PayoutAccount, TheBirthDatePickerPicksADayThatItsRowShows)
{
    BankDetails *screen = pushFromMenu();
    screen->bankDetailsTable->scrollToRow({0, 2}, kit::TableView::ScrollPosition::top);
    screen->showDatePicker(2);
    ASSERT_TRUE(screen->customPicker && screen->customPicker->datePicker);
    EXPECT_EQ(screen->customPicker->datePicker->datePickerMode(), kit::DatePicker::Mode::date);
    // The time of day is set on purpose: the stored value must be the day alone, "1990-05-17".
    screen->customPicker->datePicker->setDate(QDateTime(QDate(1990, 5, 17), QTime(8, 2)));
    screen->customPicker->doneAction();
    settle([&] { return !screen->customPicker; });
    EXPECT_EQ(screen->registerBankDetails.dob, "1990-05-17");
    // The birth date row is a NotesCell, so rowText() would answer "?" for it and the cell is read
    // directly.
    auto *row = qobject_cast<NotesCell *>(screen->bankDetailsTable->cellForRow({0, 2}));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->descriptionView->toPlainText().isEmpty()) << "the picked day shows in its row";
}

TEST_F(PayoutAccount, DeletingPopsToTheRootAndARefusedFetchCloses)
{
    BankDetails *screen = registered();
    // The account came from a canned reply, so the deletion's answer is canned too.
    sim.setReply(api::deleteStripeAccount, sim::SimReply::json({{"status", 200}, {"message", "Payout account deleted"}}));
    screen->confirmDeleteAccount();
    auto alert = [&] { return qobject_cast<kit::AlertController *>(nav->presentedViewController()); };
    settle([&] { return alert(); });
    ASSERT_TRUE(alert());
    alert()->triggerAction("Delete");
    settle([&] { return nav->viewControllers().size() == 1; });
    // The id comes from the fetched account, which shows that the reply's account is the one being
    // deleted.
    EXPECT_EQ(asked(api::deleteStripeAccount).last().value("account_id").toString(), "acct_9");
    // Without an account the platform's requirement is back, so the next opening would show the
    // registration form.
    EXPECT_EQ(Singleton::shared().fleetDetails->bankInfoRequired, 1);

    // Works on a copy of the session's current details and hands that back to the session. With
    // the requirement at 0 the next opening fetches again and runs into the refusal.
    agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails);
    agent->bankInfoRequired = 0;
    Singleton::shared().fleetDetails = agent;
    sim.setReply(detailsPath, sim::SimReply::json({{"status", 400}, {"message", "Stripe is unavailable"}}));
    pushFromMenu();
    // A refused fetch leaves nothing to show, so the screen goes back to the root and does not
    // turn into a registration form as it does when no account is found.
    settle([&] { return nav->viewControllers().size() == 1; });
    EXPECT_TRUE(messages.contains("Stripe is unavailable"));
}

// The payout settings are the session's: a deletion the platform took after the screen had gone
// still marks the payout account as required, and the overlay comes down.
TEST_F(PayoutAccount, ADeletionTakenAfterTheScreenHasGoneIsKept)
{
    // The QPointer turns null when the screen is destroyed, which is how the test can tell that it
    // has really gone.
    QPointer<BankDetails> screen(registered());
    // With this failure the request stays held, so the screen can be removed while the deletion is
    // still under way.
    sim.setFailure(api::deleteStripeAccount, sim::Failure::timeout);
    screen->confirmDeleteAccount();
    auto alert = [&] { return qobject_cast<kit::AlertController *>(nav->presentedViewController()); };
    settle([&] { return alert(); });
    ASSERT_TRUE(alert());
    alert()->triggerAction("Delete");
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; }));
    // The overlay appears only after a delay. Twice that delay makes sure it is up, so its later
    // disappearance means something.
    advance(ActivityIndicator::showDelay * 2);
    ASSERT_TRUE(ActivityIndicator::shared().isShowing());
    nav->popViewController(false);
    settle();
    // Deferred deletions are posted events. They are sent here explicitly so that the screen is
    // destroyed before the answer comes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(screen);
    // The settings must still be unchanged here, or the check after the answer would prove
    // nothing.
    ASSERT_EQ(Singleton::shared().fleetDetails->bankInfoRequired, 0);
    sim.setFailure(api::deleteStripeAccount, std::nullopt);
    // Answers the request that was held, with no screen left to receive it. What follows must
    // therefore rest on the session and the shared overlay alone.
    sim.answerHeld(sim::SimReply::json({{"status", 200}, {"message", "Payout account deleted"}}));
    EXPECT_TRUE(settle([] { return Singleton::shared().fleetDetails->bankInfoRequired == 1; }));
    advance(ActivityIndicator::showDelay * 2);
    EXPECT_TRUE(settle([] { return !ActivityIndicator::shared().isShowing(); }));
}

} // namespace
} // namespace drovel::test

namespace drovel::test {
namespace {

// Payout details never reach the console, analytics or the crash reports, even with every log
// category switched on.
TEST_F(PayoutAccount, ASaveWithEveryFieldSetLeavesNothingInTheLogSinks)
{
    BankDetails *screen = registered();
    RegisterBankDetailsModel &form = screen->registerBankDetails;
    // Every value is distinct and easy to recognise, so a hit in the output points to the field it
    // came from.
    form.accountNo = "000123456789";
    form.routingNo = "110000321";
    form.taxId = "12-3456789";
    form.ssnNo = "4321";
    form.personalIdNo = "987654321";
    form.phoneNumber = "5550100299";
    form.dob = "1987-03-09";
    screen->bankDataModel->address->city = "Zurich";
    screen->bankDataModel->address->state = "ZH";
    // With no mandatory sections left, the save does not stop for a document and goes on to the
    // update.
    screen->bankDataModel->mandatorySections.clear();
    // The rule applies to the whole process, and it is taken back at the end of the test.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    // Events recorded while the screen opened are dropped, so what is checked belongs to the save.
    kit::Analytics::clear();
    kit::CrashReports::clear();
    {
        ConsoleCapture console;
        screen->saveAction();
        settle([&] { return !sim.requests(api::updateStripeDetailsFleet).isEmpty(); });
        // The replies are taken in while the console is still captured, so that output written on
        // the answer is searched as well as output from the sending.
        settleReplies();
        // The list also holds the birth year alone, which would catch the date in another format,
        // and the account id that came with the reply.
        const QStringList secrets{"000123456789", "110000321", "12-3456789", "4321", "987654321", "5550100299", "1987", "acct_9"};
        QStringList logged = console.lines();
        // The parameters are searched along with the event names, turned into JSON text so that
        // nested values are covered too.
        for (const kit::LoggedEvent &event : kit::Analytics::events() + kit::CrashReports::events())
            logged << event.name << QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(event.parameters)).toJson());
        for (const QString &secret : secrets)
            EXPECT_FALSE(logged.join('\n').contains(secret)) << secret.toStdString();
    }
    QLoggingCategory::setFilterRules(QString());
    // Confirms that the save really sent the details. Without this the test would also pass if
    // validation had stopped it and nothing had been there to log.
    EXPECT_EQ(asked(api::updateStripeDetailsFleet).last().value("bank_details").toObject().value("routing_number").toString(),
              "110000321");
}

} // namespace
} // namespace drovel::test
