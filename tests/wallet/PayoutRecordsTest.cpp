/*
 * Checks how replies about a payout account become records, and how the registration form model
 * fills and checks itself. The record tests feed small JSON texts to the initWithJSON builders and
 * compare the fields, including what is kept when a key is missing or holds another type.
 * BankDataModel also writes the verification status into the shared fleet details, so the tests
 * that read it back sign an agent in first. It fills mandatoryFields on its address too, the list
 * an address check walks. Failed checks report through banners, which a test::BannerMessages made
 * beforehand collects.
 */
#include "wallet/BankDataModel.h"
#include "wallet/RegisterBankDetailsModel.h"

#include "state/FleetInfoDetails.h"
#include "state/StripeDetails.h"
#include "support/BannerMessages.h"
#include "support/ServiceTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace drovel;

namespace {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object here. A
// slip in one of the literals below therefore shows up as the results of an empty reply, not as a
// parse error.
QJsonObject parse(const char *text) { return QJsonDocument::fromJson(text).object(); }

using Sections = QList<BankDetailsType>;
using Parts = QList<AddressDetails>;

} // namespace

TEST(BankDataModel, AnEmptyReplyGivesTheDefaultsAndStoresStatusZero)
{
    auto agent = test::signInAgent();
    // The stored status starts at 1 so that the 0 expected below has to come from initWithJSON
    // writing it, not from a value that was 0 all along.
    Singleton::shared().changeFleetDetails([](FleetInfoDetails &a) { a.stripeDetails->status = 1; });
    // Holds on to the old details during the write. Were the new status put into the same object,
    // before would read 0 as well; reading 1 shows that the write goes to a copy, StripeDetails
    // included.
    const auto before = Singleton::shared().fleetDetails.load();

    const auto record = BankDataModel::initWithJSON({});
    EXPECT_TRUE(record->sectionsArray.isEmpty());
    EXPECT_TRUE(record->mandatorySections.isEmpty());
    EXPECT_EQ(record->verificationText, "Pending");
    // A missing business_tax_id reads as 1, not 0. The same 1 is expected further down for text
    // that is no number.
    EXPECT_EQ(record->taxId, 1);
    EXPECT_FALSE(record->isTaxIdMandatory) << "no usable business tax id";
    EXPECT_TRUE(record->address->isEmpty());
    EXPECT_EQ(Singleton::shared().fleetDetails->stripeDetails->status, 0);
    EXPECT_EQ(before->stripeDetails->status, 1) << "the earlier snapshot is not changed under its readers";

    // isTaxIdMandatory depends on how the record is made: true on a plain one, false once
    // initWithJSON has gone through an empty reply.
    BankDataModel fresh;
    EXPECT_TRUE(fresh.isTaxIdMandatory);
    EXPECT_TRUE(fresh.verificationText.isEmpty()) << "the plain record derives nothing";
}

TEST(BankDataModel, SectionsFollowTheFieldsTheProviderStillNeeds)
{
    // The lists are compared with their order, so the order of sections and parts is part of the
    // check. Needed address parts are expected in address->mandatoryFields, while
    // mandatorySections stays empty for them.
    struct Case {
        const char *name;
        const char *data;
        Sections sections;
        Sections mandatory;
        Parts addressParts;
    };
    // For address and ssn the key must be present: an empty ssn_last_4 gives the section, but a
    // need without the key gives none. A value sent without being needed gives a section that is
    // not mandatory, like ssn 1234 in the document case. That case needs both documents, yet only
    // documentPurpose and document come out; additionalDocumnet appears when the additional
    // document is needed alone. A need counts only under legal_entity and with a field after it,
    // so individual.address.city and a bare legal_entity add nothing.
    const Case cases[] = {
        {"address parts, empty address", R"({"fields_needed":["legal_entity.address.city","legal_entity.address.postal_code"],
            "legal_entity":{"address":{"city":"","postal_code":null}}})",
         {BankDetailsType::address}, {}, {AddressDetails::city, AddressDetails::postalCode}},
        {"no address key", R"({"fields_needed":["legal_entity.address.city"],"legal_entity":{}})", {}, {}, {}},
        {"filled address, nothing needed", R"({"legal_entity":{"address":{"line1":"1 Main St"}}})",
         {BankDetailsType::address}, {}, {}},
        {"other first part", R"({"fields_needed":["individual.address.city","legal_entity"],
            "legal_entity":{"address":{}}})", {}, {}, {}},
        {"document, then additional", R"({"fields_needed":["legal_entity.verification.document",
            "legal_entity.verification.additional_document"],
            "legal_entity":{"ssn_last_4":"1234","verification":{"status":1}}})",
         {BankDetailsType::ssn, BankDetailsType::documentPurpose, BankDetailsType::document},
         {BankDetailsType::documentPurpose, BankDetailsType::document}, {}},
        {"additional only", R"({"fields_needed":["legal_entity.verification.additional_document"],
            "legal_entity":{"verification":{}}})",
         {BankDetailsType::additionalDocumnet}, {BankDetailsType::additionalDocumnet}, {}},
        {"empty ssn needed", R"({"fields_needed":["legal_entity.ssn_last_4"],"legal_entity":{"ssn_last_4":""}})",
         {BankDetailsType::ssn}, {BankDetailsType::ssn}, {}},
        {"ssn needed, no key", R"({"fields_needed":["legal_entity.ssn_last_4"],"legal_entity":{}})", {}, {}, {}},
        {"personal id needed", R"({"fields_needed":["legal_entity.personal_id_number"],
            "legal_entity":{"personal_id_number":"","personal_address":{"state":"CA"}}})",
         {BankDetailsType::personalAddress, BankDetailsType::personalIdNo}, {BankDetailsType::personalIdNo}, {}},
    };
    for (const Case &c : cases) {
        // Each case gets a new record, since needed address parts are appended to the record's
        // list and would otherwise pile up from case to case.
        const auto record = BankDataModel::initWithJSON(parse(c.data));
        EXPECT_EQ(record->sectionsArray, c.sections) << c.name;
        EXPECT_EQ(record->mandatorySections, c.mandatory) << c.name;
        EXPECT_EQ(record->address->mandatoryFields, c.addressParts) << c.name;
    }
}

TEST(BankDataModel, FieldsStatusTaxIdAndBirthDateAreReadAsSent)
{
    auto agent = test::signInAgent();
    // Both levels carry a type, and the one inside legal_entity is taken. The birth date joins its
    // parts with dashes whether they come as numbers or texts, and adds no leading zeros: 1990,
    // "4" and 7 give 1990-4-7.
    const auto record = BankDataModel::initWithJSON(parse(R"({"account_id":"acct_1","type":"ignored",
        "fields_needed":["legal_entity.business_tax_id"],
        "legal_entity":{"type":"company","first_name":"Asha","last_name":7,"phone":"5550100","business_name":"Cart Co",
        "business_tax_id":0,"dob":{"year":1990,"month":"4","day":7},"verification":{"status":"2"}}})"));
    EXPECT_EQ(record->accountID, "acct_1");
    EXPECT_EQ(record->accountType, "company");
    EXPECT_EQ(record->firstName, "Asha");
    EXPECT_EQ(record->lastName, "") << "only texts are taken";
    EXPECT_EQ(record->phoneNumber, "5550100");
    EXPECT_EQ(record->businessName, "Cart Co");
    EXPECT_EQ(record->dob, "1990-4-7");
    // A tax id sent as 0 is kept, apart from the 1 that a missing one gives. Here the field is
    // also listed as needed and the flag is true; the cases below list no needed fields and expect
    // false.
    EXPECT_EQ(record->taxId, 0);
    EXPECT_TRUE(record->isTaxIdMandatory);
    EXPECT_EQ(record->verificationStatus, 2);
    EXPECT_EQ(record->verificationText, "Unverified");
    EXPECT_EQ(Singleton::shared().fleetDetails->stripeDetails->status, 2);

    struct Case {
        const char *entity;
        const char *dob;
        qint64 status;
        const char *text;
        qint64 taxId;
    };
    // A birth date with year and month but no day keeps its last dash, 1990-4-, while one with
    // only a day gives empty text. A status that is no number, such as pending, reads as 0. Codes
    // 1 to 3 have texts of their own; the clamped 1e30 falls back to Pending.
    const Case cases[] = {
        {R"({"dob":{"year":1990,"month":4},"verification":{"status":"pending"},"business_tax_id":"x"})", "1990-4-", 0,
         "Pending", 1},
        {R"({"dob":{"day":7},"verification":{"status":3},"business_tax_id":"12"})", "", 3, "Rejected", 12},
        {R"({"dob":{"year":"1985","month":"11","day":"30"},"verification":{"status":1}})", "1985-11-30", 1, "Verified", 1},
        // Numbers past a 64-bit integer are held at its ends.
        {R"({"verification":{"status":1e30},"business_tax_id":-1e30})", "", std::numeric_limits<qint64>::max(), "Pending",
         std::numeric_limits<qint64>::min()},
    };
    for (const Case &c : cases) {
        // The cases hold only the inner object, so it is wrapped under legal_entity here.
        const auto other = BankDataModel::initWithJSON(
            QJsonObject{{"legal_entity", QJsonDocument::fromJson(c.entity).object()}});
        EXPECT_EQ(other->dob, c.dob) << c.entity;
        EXPECT_EQ(other->verificationStatus, c.status) << c.entity;
        EXPECT_EQ(other->verificationText, c.text) << c.entity;
        EXPECT_EQ(other->taxId, c.taxId) << c.entity;
        EXPECT_FALSE(other->isTaxIdMandatory) << c.entity;
    }
}

// isFieldNeeded is more than a question: asking for address also appends the needed parts to
// address->mandatoryFields without clearing it first, so a caller that asks twice gets them twice.
TEST(BankDataModel, AskingAgainRecordsTheMatchesAgain)
{
    BankDataModel record;
    EXPECT_FALSE(record.isFieldNeeded("address")) << "nothing needed";
    // Of the three address entries only line1 gives a part. The bare legal_entity.address names
    // none and country is not recorded, so one call adds one entry and two calls give line1,
    // line1.
    record.fieldsNeeded = {"legal_entity.address.line1", "legal_entity.address", "legal_entity.address.country",
                           "legal_entity.first_name"};
    EXPECT_TRUE(record.isFieldNeeded("address"));
    EXPECT_TRUE(record.isFieldNeeded("address"));
    EXPECT_EQ(record.address->mandatoryFields, (Parts{AddressDetails::line1, AddressDetails::line1}));
    EXPECT_TRUE(record.isFieldNeeded("first_name"));
    EXPECT_FALSE(record.isFieldNeeded("ssn_last_4"));
}

TEST(BankDetailsModel, NumbersAreKeptAsTextsAndOtherValuesKeepTheDefaults)
{
    const auto empty = BankDetailsModel::initWithJSON({});
    EXPECT_EQ(empty.accountNumber, "");
    EXPECT_EQ(empty.country, "US");
    EXPECT_EQ(empty.currency, "USD");
    EXPECT_EQ(empty.routingNumber, "");
    // A null currency is treated like a missing one and leaves USD, whereas the country CA
    // replaces the default US.
    const auto sent = BankDetailsModel::initWithJSON(
        parse(R"({"account_number":12345678,"country":"CA","currency":null,"routing_number":"110000000"})"));
    EXPECT_EQ(sent.accountNumber, "12345678");
    EXPECT_EQ(sent.country, "CA");
    EXPECT_EQ(sent.currency, "USD");
    EXPECT_EQ(sent.routingNumber, "110000000");
}

TEST(AddressModel, RecordsThePartsSentAndReportsTheFirstMissingRequiredOne)
{
    // addressArray records which keys came, not which values were usable: city is sent as the
    // number 7 and is still listed, though its text is empty. Country is sent too but is not among
    // the recorded parts.
    const auto address = AddressModel::initWithJSON(parse(R"({"postal_code":"94107","city":7,"country":"US"})"));
    EXPECT_EQ(address.addressArray, (Parts{AddressDetails::city, AddressDetails::postalCode}));
    EXPECT_EQ(address.city, "") << "a value that is not text is the empty text";
    EXPECT_EQ(address.postalCode, "94107");
    EXPECT_FALSE(address.isEmpty());

    // Made before the first check so that it collects the banners of the calls that follow. Four
    // checks run and two fail, hence two texts.
    test::BannerMessages banner;
    AddressModel required;
    EXPECT_TRUE(required.validateMandatoryFields());
    // The check walks this list in its own order and stops at the first empty part. With both
    // parts empty only State is reported; once state is filled, the next call reports City.
    required.mandatoryFields = {AddressDetails::state, AddressDetails::city};
    EXPECT_FALSE(required.validateMandatoryFields());
    required.state = "CA";
    EXPECT_FALSE(required.validateMandatoryFields());
    required.city = "SF";
    EXPECT_TRUE(required.validateMandatoryFields());
    EXPECT_EQ(banner.texts(), (QStringList{"Please enter State", "Please enter City"}));
    EXPECT_EQ(banner.shown.first().second, ERROR_TYPE::error);
}

TEST(RegisterBankDetailsModel, AFreshModelHoldsTheTables)
{
    const RegisterBankDetailsModel model;
    EXPECT_EQ(model.country, "United States");
    EXPECT_EQ(model.countryCode, "US");
    EXPECT_EQ(model.currency, "USD");
    EXPECT_EQ(model.accountType, "Individual");
    EXPECT_FALSE(model.isCompanyAccount());
    EXPECT_TRUE(model.isTaxIdFieldVisible);
    EXPECT_FALSE(model.tncCheckBox);
    EXPECT_EQ(model.docType, ImageType::bankDocuments);
    EXPECT_FALSE(model.documentData);
    EXPECT_EQ(model.selectedPurpose, "Identity Document");
    // documentPurpose maps keys to the texts shown, and the selection is held as the text.
    // selectedPurposeKey gives the key that belongs to it.
    EXPECT_EQ(model.selectedPurposeKey(), "identity_document");
    EXPECT_EQ(model.documentPurpose.value("tax_document_user_upload"), "Tax Document");
    EXPECT_EQ(model.documentPurpose.value("pci_document"), "PCI Docuemt");
    // Asserted, not just expected, because first(), at(1) and last() below need entries to read; a
    // wrong size ends the test here.
    ASSERT_EQ(model.arrayForCountryAndCurreny.size(), 25);
    EXPECT_EQ(model.arrayForCountryAndCurreny.first().value("name"), "Australia");
    EXPECT_EQ(model.arrayForCountryAndCurreny.at(1).value("currencies"), "EUR,DKK,GBP,NOK,SEK,USD,CHF");
    EXPECT_EQ(model.arrayForCountryAndCurreny.last().value("code"), "US");
    EXPECT_EQ(model.allowedUTIs.size(), 8);
}

TEST(RegisterBankDetailsModel, CountriesAndCurrencies)
{
    RegisterBankDetailsModel model;
    // updateCountryFromCode goes from the code to the name and the currency.
    // updateCurrencyForCountry goes from the name to the currency alone. An unknown code leaves
    // the name Canada, and an unknown name leaves the EUR set for Germany.
    model.countryCode = "CA";
    model.updateCountryFromCode();
    EXPECT_EQ(model.country, "Canada");
    EXPECT_EQ(model.currency, "CAD");
    model.countryCode = "ZZ";
    model.updateCountryFromCode();
    EXPECT_EQ(model.country, "Canada");
    model.country = "Germany";
    model.updateCurrencyForCountry();
    EXPECT_EQ(model.currency, "EUR");
    EXPECT_EQ(model.countryCode, "ZZ") << "the code stays";
    model.country = "Atlantis";
    model.updateCurrencyForCountry();
    EXPECT_EQ(model.currency, "EUR");

    // The parts are texts cut from the year-month-day form, so May stays 05 with its zero. Another
    // form yields parts without a value, which a caller has to test before reading.
    model.dob = "1990-05-17";
    const auto parts = model.dateOfBirthParts();
    EXPECT_EQ(parts.day, "17");
    EXPECT_EQ(parts.month, "05");
    EXPECT_EQ(parts.year, "1990");
    model.dob = "17/05/1990";
    EXPECT_FALSE(model.dateOfBirthParts().day);
    EXPECT_FALSE(model.dateOfBirthParts().year);
}

TEST(RegisterBankDetailsModel, TheChecksStopAtTheFirstFailure)
{
    // A form that passes, built anew for each case, so a failure comes from what that case
    // changes. Country, currency and account type are not set here: they are the constructor's
    // United States, USD and Individual.
    const auto valid = [] {
        RegisterBankDetailsModel model;
        model.firstName = "Asha";
        model.lastName = "Rao";
        model.phoneNumber = "55501000";
        model.dob = "1990-05-17";
        model.accountNo = "000123456789";
        model.tncCheckBox = true;
        return model;
    };
    // The phone number is checked only when the rows include a phone row, phoneNumber here or
    // companyPhoneNumber in the case of 17. With an empty list even the phone 1 passes.
    const QList<BankDetailTypes> phoneRows{BankDetailTypes::accountNo, BankDetailTypes::phoneNumber};
    struct Case {
        const char *name;
        std::function<void(RegisterBankDetailsModel &)> change;
        bool registered;
        QList<BankDetailTypes> rows;
        QString failure; // empty: passes
    };
    // A phone passes with 8 characters, as in the valid form, and with 16, and fails with 7 and
    // 17. An account number of 4 fails when new but passes when registered, where 7 still fails.
    // Registered accounts also skip the terms check. Each flag is four UTF-16 units, so nine flags
    // have a QString size of 36 but count as 9 and pass. The company without a name lacks a tax id
    // as well, and only the name is reported, so the name is checked first.
    const Case cases[] = {
        {"valid", [](auto &) {}, false, phoneRows, ""},
        {"no names", [](auto &m) { m.firstName.clear(); m.lastName.clear(); }, false, {}, "Please enter first name"},
        {"no last name", [](auto &m) { m.lastName.clear(); }, false, {}, "Please enter last name"},
        {"phone of 7", [](auto &m) { m.phoneNumber = "5550100"; }, false, phoneRows, "Please enter a valid Phone Number"},
        {"phone of 16", [](auto &m) { m.phoneNumber = QString(16, '5'); }, false, phoneRows, ""},
        {"phone of 17", [](auto &m) { m.phoneNumber = QString(17, '5'); },
         false, {BankDetailTypes::companyPhoneNumber}, "Please enter a valid Phone Number"},
        {"phone without phone rows", [](auto &m) { m.phoneNumber = "1"; }, false, {}, ""},
        {"nine flags are nine characters", [](auto &m) { m.phoneNumber = QString::fromUtf8("🇮🇳🇮🇳🇮🇳🇮🇳🇮🇳🇮🇳🇮🇳🇮🇳🇮🇳"); },
         false, phoneRows, ""},
        {"no birth date", [](auto &m) { m.dob.clear(); }, false, {}, "Please enter your Date of Birth"},
        {"no country", [](auto &m) { m.country.clear(); }, false, {}, "Please select Country"},
        {"no currency", [](auto &m) { m.currency.clear(); }, false, {}, "Please select Currency"},
        {"account of 4, new", [](auto &m) { m.accountNo = "6789"; }, false, {}, "Please enter valid Account Number"},
        {"account of 4, registered", [](auto &m) { m.accountNo = "6789"; }, true, {}, ""},
        {"account of 7, registered", [](auto &m) { m.accountNo = "1234567"; }, true, {},
         "Please enter valid Account Number"},
        {"account of 8", [](auto &m) { m.accountNo = "12345678"; }, false, {}, ""},
        {"no account type", [](auto &m) { m.accountType.clear(); }, false, {}, "Please select Account Type"},
        {"company without a name", [](auto &m) { m.accountType = "Company"; }, false, {},
         "Please enter Business Name"},
        {"company without tax id", [](auto &m) { m.accountType = "Company"; m.businessName = "Cart Co"; }, false, {},
         "Please enter Tax ID"},
        {"company, tax id hidden", [](auto &m) { m.accountType = "Company"; m.businessName = "Cart Co";
             m.isTaxIdFieldVisible = false; }, false, {}, ""},
        {"terms unticked", [](auto &m) { m.tncCheckBox = false; }, false, {},
         "Please accept terms and conditions to proceed"},
        {"terms unticked, registered", [](auto &m) { m.tncCheckBox = false; }, true, {}, ""},
    };
    for (const Case &c : cases) {
        // A collector per case keeps the texts of one case out of the next.
        test::BannerMessages banner;
        RegisterBankDetailsModel model = valid();
        c.change(model);
        EXPECT_EQ(model.validateAccountDetails(c.registered, c.rows), c.failure.isEmpty()) << c.name;
        // Comparing the whole list shows that the checks stop: with both names missing, one text
        // is expected, the one for the first name.
        EXPECT_EQ(banner.texts(), c.failure.isEmpty() ? QStringList() : QStringList{c.failure}) << c.name;
    }
    RegisterBankDetailsModel company = valid();
    company.accountType = "Company";
    EXPECT_TRUE(company.isCompanyAccount());
}
