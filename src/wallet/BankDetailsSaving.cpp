// The payout account's saving and deletion: registration, the verification document, validation,
// the update and the deletion.
#include "wallet/BankDetails.h"

#include "net/Completion.h"
#include "net/APIPaths.h"
#include "net/IJReachability.h"
#include "net/MultipartUploads.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "wallet/WalletViews.h"
#include "wallet/WalletReplies.h"
#include "state/StripeDetails.h"
#include "util/AuxillaryImages.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/IntegerConversion.h"
#include "kit/ui/AlertController.h"

#include <QFileInfo>

namespace drovel {
namespace {

// A reply without a message gives an empty text, not a failure. The upload's handler reads the
// message itself, because it wants a fallback text there.
QString messageOf(const QJsonObject &reply) { return json::text(reply, replyKey::message).value_or(QString()); }

// Leaves the key out of the request when there is no value, in place of sending an empty text.
void insertIfFilled(QJsonObject &object, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        object.insert(key, value);
}

} // namespace

// Registration sets this to 0 and deletion sets it to 1, each once the reply is taken. It touches
// only the session's details and nothing of the screen.
void BankDetails::setBankInfoRequired(qint64 required)
{
    Singleton::shared().changeFleetDetails([required](FleetInfoDetails &agent) { agent.bankInfoRequired = required; });
}

// The reply's "data" "status", a number or an integer text, becomes the payout settings' status.
void BankDetails::storeStripeStatus(const QJsonObject &reply)
{
    // Without a "data" object the stored status stays as it was.
    const auto data = json::object(reply, replyKey::data);
    if (!data)
        return;
    const QJsonValue value = data->value(QStringLiteral("status"));
    // A number 2 and a text "2" both end as 2. A missing value, null or a boolean matches neither
    // branch, so the status stays empty and nothing is stored.
    std::optional<qint64> status;
    if (value.isDouble())
        status = kit::truncatedInteger(value.toDouble());
    else if (value.isString())
        status = json::parseWholeNumber(value.toString());
    if (!status)
        return;
    Singleton::shared().changeFleetDetails([status](FleetInfoDetails &agent) {
        // The settings are copied, changed and then put in place of the old ones. Code that still
        // holds the former object keeps reading a consistent one. If there were no settings yet, a
        // new object is made with just the status filled in.
        auto stripe = agent.stripeDetails ? std::make_shared<StripeDetails>(*agent.stripeDetails) : std::make_shared<StripeDetails>();
        stripe->status = *status;
        agent.stripeDetails = stripe;
    });
}

// Three ways to save. An unregistered account is registered. If a document is mandatory, it is
// uploaded first and the details' update follows from its reply. Otherwise the form is validated
// and updated directly. Only the last way validates here, since the other two do their own checks
// before sending.
void BankDetails::saveAction()
{
    if (!isRegistered) {
        registerStripeAccount();
    } else if (bankDataModel->mandatorySections.contains(BankDetailsType::document)
               || bankDataModel->mandatorySections.contains(BankDetailsType::additionalDocumnet)) {
        uploadVerificationDocument();
    } else if (validateForm()) {
        updateStripeDetails();
    }
}

// ---- Registering ----

void BankDetails::registerStripeAccount()
{
    const RegisterBankDetailsModel &form = registerBankDetails;
    // Registration runs just this check and the date test below, not the whole of validateForm;
    // the mandatory sections are examined only on the later ways of saving.
    if (!form.validateAccountDetails(isRegistered, bankDetailsArray))
        return;
    const RegisterBankDetailsModel::DateParts dob = form.dateOfBirthParts();
    // Has to come before the parameters are built, as they read day, month and year without a
    // further test.
    if (!dob.day) {
        Singleton::shared().showErrorMessage(somethingWrongInDateText(), ERROR_TYPE::error);
        return;
    }
    const bool company = form.isCompanyAccount();
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                           {QStringLiteral("first_name"), form.firstName},
                           {QStringLiteral("last_name"), form.lastName},
                           {QStringLiteral("dob_day"), *dob.day},
                           {QStringLiteral("dob_month"), *dob.month},
                           {QStringLiteral("dob_year"), *dob.year},
                           {QStringLiteral("bank_account_currency"), form.currency},
                           {QStringLiteral("bank_account_country"), form.countryCode},
                           {QStringLiteral("bank_account_type"), company ? QStringLiteral("company") : QStringLiteral("individual")},
                           {QStringLiteral("bank_account_number"), form.accountNo},
                           {QStringLiteral("stripe_connect_version"), 1}};
    insertIfFilled(parameters, QStringLiteral("routing_number"), form.routingNo);
    // For a company both keys are sent even when empty, unlike the routing number above. For an
    // individual they are left out altogether.
    if (company) {
        parameters.insert(QStringLiteral("business_name"), form.businessName);
        parameters.insert(QStringLiteral("business_tax_id"), form.taxId);
    }
    // The payout settings are the session's: kept whether or not the screen is still there.
    NetworkingHelper::shared().sendRequest(
        api::registerStripeAccount, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // This first step captures nothing and calls only static methods, so it doesn't
                // need the screen. Everything that does need it belongs in the second step, which
                // is handed the screen as an argument.
                if (walletReplyTaken(success, reply)) {
                    setBankInfoRequired(0);
                    storeStripeStatus(reply);
                }
            },
            [](BankDetails &screen, bool success, const QJsonObject &reply) {
                screen.onRegisterStripeAccountResponse(success, reply);
            }),
        Ask().showingOverlay());
}

void BankDetails::onRegisterStripeAccountResponse(bool success, const QJsonObject &reply)
{
    if (!walletReplyAccepted(success, reply, messageOf(reply)))
        return;
    // The screen starts closing first; the alert carrying the reply's message then goes over the
    // screen it reveals, so the agent sees it.
    kit::ViewController *revealed = fromSideMenu ? nullptr : presentingViewController();
    if (fromSideMenu && navigationController()) {
        const QList<kit::ViewController *> stack = navigationController()->viewControllers();
        if (stack.size() >= 2)
            revealed = stack.at(stack.size() - 2);
    }
    // After this call only the reply and local variables are used, nothing of the closing screen.
    backAction();
    auto *alert = new kit::AlertController(messageOf(reply), QString());
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::cancel));
    // The screen that presents the alert takes it on. With no screen to show it, it has to be
    // deleted here or it would leak.
    if (revealed)
        revealed->present(alert, true);
    else
        delete alert;
}

// ---- The verification document ----

void BankDetails::uploadVerificationDocument()
{
    if (!validateForm())
        return;
    const RegisterBankDetailsModel &form = registerBankDetails;
    // validateForm checks only the main document; the additional one is required just as much.
    if (!form.documentData) {
        Singleton::shared().showErrorMessage(documentIsRequiredText(), ERROR_TYPE::error);
        return;
    }
    // The part after the last slash: "docs/scan.jpg" gives "scan.jpg". A name without a slash is
    // taken whole.
    const QString fileName = form.documentURL.section(QLatin1Char('/'), -1);
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    // The flag was set when cellForRow drew the additional document's row. It fixes the purpose
    // here and the field name below, so the two agree. For the main document the purpose is the
    // chosen type, left out if none is chosen.
    if (isAdditionalDocument)
        parameters.insert(QStringLiteral("stripe_purpose"), QStringLiteral("additional_verification"));
    else if (const QString purpose = form.selectedPurposeKey(); !purpose.isEmpty())
        parameters.insert(QStringLiteral("stripe_purpose"), purpose);
    const QString field = isAdditionalDocument ? QStringLiteral("stripe_additional_doc") : QStringLiteral("stripe_doc");
    // Without a connection no request is made. A failed reply is put together by hand and passed
    // to the usual handler, so both kinds of failure are reported in one place; the handler reads
    // only the message.
    if (!IJReachability::isConnectedToNetwork()) {
        onDocumentUploadResponse(false, {{QStringLiteral("message"), unableToConnectText()},
                                         {QStringLiteral("imagePath"), fileName},
                                         {QStringLiteral("status"), 0}});
        return;
    }
    // Taken, the document goes on to the details' update, which keeps the overlay up.
    uploadFileMultipart(api::updateStripeDocsFleet, parameters, true, {*form.documentData}, field, fileName,
                        [this](bool success, const QJsonObject &reply) { onDocumentUploadResponse(success, reply); },
                        Ask(this).showingOverlay());
}

// The link between the two requests. Success leads straight to the update, with no second
// validation because the upload began with one. Failure stops here with the reply's message, or a
// general text if it has none.
void BankDetails::onDocumentUploadResponse(bool success, const QJsonObject &reply)
{
    if (success) {
        // Uploaded: the device keeps no copy of the agent's document (the form keeps its bytes).
        if (kit::LocalFiles::exists(registerBankDetails.documentURL))
            Auxillary::removeFile(registerBankDetails.documentURL);
        updateStripeDetails();
        return;
    }
    Singleton::shared().showErrorMessage(json::text(reply, replyKey::message).value_or(somethingWrongTryAgainText()),
                                         ERROR_TYPE::error);
}

// ---- Validating ----

bool BankDetails::validateForm()
{
    if (!registerBankDetails.validateAccountDetails(isRegistered, bankDetailsArray))
        return false;
    if (!validateBankFields())
        return false;
    // Only these three kinds are tested here. The additional document is tested in
    // uploadVerificationDocument, and the addresses have their own check below.
    for (BankDetailsType section : bankDataModel->mandatorySections) {
        if (section == BankDetailsType::ssn && registerBankDetails.ssnNo.isEmpty())
            return refuse(enterSsnText());
        if (section == BankDetailsType::document && !registerBankDetails.documentData)
            return refuse(documentIsRequiredText());
        if (section == BankDetailsType::personalIdNo && registerBankDetails.personalIdNo.isEmpty())
            return refuse(enterPersonalidNumberText());
    }
    // If the bank address fails, the personal one isn't checked at all, so the agent deals with
    // one address at a time.
    if (!bankDataModel->address->validateMandatoryFields() || !bankDataModel->personalAddress->validateMandatoryFields())
        return false;
    return validateTaxId();
}

// Lets a number through if currency, account and routing number are all as loaded, or if the
// account number has at least eight characters. A loaded "1234" passes while untouched. Once the
// currency is changed it no longer counts as unchanged, four characters are too few, and the whole
// number must be entered again.
bool BankDetails::validateBankFields()
{
    const RegisterBankDetailsModel &form = registerBankDetails;
    // The loaded currency is raised to upper case for the comparison, so "usd" against "USD" in
    // the form doesn't count as a change.
    const bool unchanged = form.currency == bankDetails.currency.toUpper() && form.accountNo == bankDetails.accountNumber
                           && form.routingNo == bankDetails.routingNumber;
    if (unchanged || textLength(form.accountNo) > 7)
        return true;
    return refuse(pleaseReenterAccountNumberText());
}

// The number is demanded only of a company, and only while its field is visible; otherwise the
// agent would be refused for a field that isn't there.
bool BankDetails::validateTaxId()
{
    const RegisterBankDetailsModel &form = registerBankDetails;
    if (form.isCompanyAccount() && form.isTaxIdFieldVisible && form.taxId.isEmpty())
        return refuse(enterTaxidText());
    return true;
}

// ---- Updating ----

QJsonObject BankDetails::updateParameters() const
{
    const RegisterBankDetailsModel &form = registerBankDetails;
    QJsonObject parameters;
    // The four bank values go together or not at all. Eight characters is the same limit as in
    // validateBankFields, so a loaded "1234" is never sent as if it were the full account number.
    if (textLength(form.accountNo) >= 8 && !form.countryCode.isEmpty() && !form.currency.isEmpty() && !form.routingNo.isEmpty())
        parameters.insert(QStringLiteral("bank_details"), QJsonObject{{QStringLiteral("account_number"), form.accountNo},
                                                                      {QStringLiteral("country"), form.countryCode},
                                                                      {QStringLiteral("currency"), form.currency},
                                                                      {QStringLiteral("routing_number"), form.routingNo}});
    const bool company = form.isCompanyAccount();
    QJsonObject entity;
    insertIfFilled(entity, QStringLiteral("first_name"), form.firstName);
    insertIfFilled(entity, QStringLiteral("last_name"), form.lastName);
    insertIfFilled(entity, QStringLiteral("email"), form.email);
    insertIfFilled(entity, QStringLiteral("phone"), form.phoneNumber);
    insertIfFilled(entity, QStringLiteral("company_phone"), form.companyPhoneNumber);
    // Tested on its own because isCompanyAccount gives only yes or no. Without the test, an
    // account type that was never chosen could be sent as "individual".
    if (!form.accountType.isEmpty())
        entity.insert(QStringLiteral("type"), company ? QStringLiteral("company") : QStringLiteral("individual"));
    insertIfFilled(entity, QStringLiteral("personal_id_number"), form.personalIdNo);
    insertIfFilled(entity, QStringLiteral("ssn_last_4"), form.ssnNo);
    if (company) {
        insertIfFilled(entity, QStringLiteral("business_name"), form.businessName);
        insertIfFilled(entity, QStringLiteral("business_tax_id"), form.taxId);
    }
    if (const QJsonObject dob = dobDictionary(); !dob.isEmpty())
        entity.insert(QStringLiteral("dob"), dob);
    if (const QJsonObject address = addressDictionary(*bankDataModel->address); !address.isEmpty())
        entity.insert(QStringLiteral("address"), address);
    if (const QJsonObject address = addressDictionary(*bankDataModel->personalAddress); !address.isEmpty())
        entity.insert(QStringLiteral("personal_address"), address);
    // With nothing filled in the key is left out, in place of an empty object.
    if (!entity.isEmpty())
        parameters.insert(QStringLiteral("legal_entity"), entity);
    return parameters;
}

// Sends the form as it stands, without checking it. Both ways in have run validateForm before:
// saveAction directly, and the document upload at its start.
void BankDetails::updateStripeDetails()
{
    QJsonObject parameters = updateParameters();
    parameters.insert(QStringLiteral("access_token"), Singleton::shared().getAccessToken());
    // The payout settings are the session's: kept whether or not the screen is still there.
    NetworkingHelper::shared().sendRequest(
        api::updateStripeDetailsFleet, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                if (walletReplyTaken(success, reply))
                    storeStripeStatus(reply);
            },
            [](BankDetails &screen, bool success, const QJsonObject &reply) {
                screen.onUpdateStripeDetailsResponse(success, reply);
            }),
        Ask().showingOverlay());
}

void BankDetails::onUpdateStripeDetailsResponse(bool success, const QJsonObject &reply)
{
    // A refused reply ends here, so the screen stays open with what was typed and the agent can
    // try again.
    if (!walletReplyAccepted(success, reply, messageOf(reply)))
        return;
    Singleton::shared().showErrorMessage(messageOf(reply), ERROR_TYPE::success);
    backAction();
}

// ---- Deleting ----

void BankDetails::confirmDeleteAccount()
{
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    // The sheet's action may run after this screen is gone. The guarded pointer is null by then
    // and nothing is deleted.
    QPointer<BankDetails> self(this);
    sheet->addAction(kit::AlertAction(deleteIOSText(), kit::AlertAction::Style::destructive, [self](const kit::AlertAction &) {
        if (self)
            self->deleteStripeAccount();
    }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    present(sheet, true);
}

// Reached from the confirming sheet's destructive action. The account is named by the identifier
// in bankDataModel, not by anything typed into the form.
void BankDetails::deleteStripeAccount()
{
    // The payout settings are the session's: kept whether or not the screen is still there.
    NetworkingHelper::shared().sendRequest(
        api::deleteStripeAccount,
        {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
         {QStringLiteral("account_id"), bankDataModel->accountID}},
        QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // The opposite of registration: with the account gone, bank information is
                // required again. It is stored only when the reply is taken, so a failed deletion
                // leaves the session as it was.
                if (walletReplyTaken(success, reply))
                    setBankInfoRequired(1);
            },
            [](BankDetails &screen, bool success, const QJsonObject &reply) {
                screen.onDeleteStripeAccountResponse(success, reply);
            }),
        Ask().showingOverlay());
}

void BankDetails::onDeleteStripeAccountResponse(bool success, const QJsonObject &reply)
{
    if (!walletReplyAccepted(success, reply, messageOf(reply)))
        return;
    Singleton::shared().showErrorMessage(messageOf(reply), ERROR_TYPE::success);
    // Goes back to the first screen of the stack, unlike an update, which closes through
    // backAction. Without a navigation controller only the message is shown.
    if (kit::NavigationController *nav = navigationController())
        nav->popToRootViewController(true);
}

} // namespace drovel
