/*
 * Supplies the payout form with its fixed choices and judges what was typed into it. The
 * constructor expands a compact country table into a list of maps, and the two update methods
 * search that list to keep country and currency in step. Validation reads the fields without
 * changing them and stops at the first one it refuses. Account type and document purpose are held
 * as display texts, so comparisons and the lookup of a purpose key work on those texts, not on
 * codes.
 */
#include "wallet/RegisterBankDetailsModel.h"

#include "state/Singleton.h"
#include "wallet/WalletViews.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"

namespace drovel {
namespace {

// Order matters: firstCurrency takes EUR as the default for every country whose table entry has a
// null list, Denmark and Sweden included.
const QString everyEuropeanCurrency = QStringLiteral("EUR,DKK,GBP,NOK,SEK,USD,CHF");

QList<QMap<QString, QString>> supportedCountries()
{
    struct Country {
        const char *name;
        const char *code;
        const char *currencies; // nullptr: every European currency
    };
    // The names here are matched exactly against the model's country field, so the default "United
    // States" in the header must stay spelled as in this table.
    static constexpr Country table[] = {
        {"Australia", "AU", "AUD"}, {"Austria", "AT", nullptr}, {"Belgium", "BE", nullptr},
        {"Brazil", "BR", "BRL"}, {"Canada", "CA", "CAD,USD"}, {"Denmark", "DK", nullptr},
        {"Finland", "FI", nullptr}, {"France", "FR", nullptr}, {"Germany", "DE", nullptr},
        {"Hong Kong", "HK", "HKD"}, {"Ireland", "IE", nullptr}, {"Italy", "IT", nullptr},
        {"Japan", "JP", "JPY"}, {"Luxembourg", "LU", nullptr}, {"Mexico", "MX", "MXN"},
        {"Netherlands", "NL", nullptr}, {"New Zealand", "NZ", "NZD"}, {"Norway", "NO", nullptr},
        {"Portugal", "PT", nullptr}, {"Singapore", "SG", "SGD"}, {"Spain", "ES", nullptr},
        {"Sweden", "SE", nullptr}, {"Switzerland", "CH", nullptr}, {"United Kingdom", "GB", nullptr},
        {"United States", "US", "USD"},
    };
    QList<QMap<QString, QString>> countries;
    // Each row becomes a map with all three keys, the null list already replaced, so a lookup on a
    // matched entry always finds a currency.
    for (const Country &country : table)
        countries << QMap<QString, QString>{
            {QStringLiteral("name"), QString::fromLatin1(country.name)},
            {QStringLiteral("code"), QString::fromLatin1(country.code)},
            {QStringLiteral("currencies"),
             country.currencies ? QString::fromLatin1(country.currencies) : everyEuropeanCurrency}};
    return countries;
}

// "CAD,USD" gives "CAD", and a single "JPY" gives itself; an empty list gives an empty string.
QString firstCurrency(const QString &currencies) { return currencies.section(QLatin1Char(','), 0, 0); }

} // namespace

// A new model starts as an individual account with the identity document as purpose. The texts are
// fetched once here, while the checks below call companyText() afresh, so they match only as long
// as that function keeps returning the same text.
RegisterBankDetailsModel::RegisterBankDetailsModel()
    : accountType(individualText()),
      arrayForAccountType{individualText(), companyText()},
      selectedPurpose(identityDocumentText()),
      allowedUTIs{QStringLiteral("com.adobe.pdf"), QStringLiteral("com.microsoft.word.doc"),
                  QStringLiteral("com.microsoft.excel.xls"), QStringLiteral("org.openxmlformats.spreadsheetml.sheet"),
                  QStringLiteral("public.comma-separated-values-text"), QStringLiteral("com.compuserve.gif"),
                  QStringLiteral("public.png"), QStringLiteral("public.jpeg")},
      documentPurpose{{QStringLiteral("identity_document"), identityDocumentText()},
                      {QStringLiteral("business_logo"), businessLogoText()},
                      {QStringLiteral("customer_signature"), customerSignatureText()},
                      {QStringLiteral("dispute_evidence"), disputeEvidenceText()},
                      {QStringLiteral("pci_document"), pciDocumentText()},
                      {QStringLiteral("tax_document_user_upload"), taxDocumentText()}},
      arrayForCountryAndCurreny(supportedCountries())
{
}

bool RegisterBankDetailsModel::isCompanyAccount() const
{
    const qsizetype position = arrayForAccountType.indexOf(accountType);
    // The test for a found position is needed: if the list held neither the current type nor the
    // company text, both searches would give -1 and compare equal. With the default list, an
    // individual account gives 0 against 1, so false.
    return position >= 0 && position == arrayForAccountType.indexOf(companyText());
}

// The order of the checks decides which message the agent sees when several fields are wrong.
bool RegisterBankDetailsModel::validateAccountDetails(bool registered, const QList<BankDetailTypes> &bankRows) const
{
    if (firstName.isEmpty())
        return refuse(enterFirstNameText());
    if (lastName.isEmpty())
        return refuse(enterLastNameText());
    // The phone number matters only when the form has one of the phone rows. Lengths 8 and 16
    // still pass; 7 and 17 are refused.
    if (bankRows.contains(BankDetailTypes::phoneNumber) || bankRows.contains(BankDetailTypes::companyPhoneNumber)) {
        const int length = textLength(phoneNumber);
        if (length < 8 || length > 16)
            return refuse(enterAValidText() + QLatin1Char(' ') + phoneNumberText());
    }
    if (dob.isEmpty())
        return refuse(enterDobText());
    if (country.isEmpty())
        return refuse(pleaseSelectCountryText());
    if (currency.isEmpty())
        return refuse(pleaseSelectCurrencyText());
    const int accountLength = textLength(accountNo);
    // A registered account may carry a four-character number, otherwise at least eight are needed.
    // Registered with 4 passes and with 6 fails; unregistered with 4 fails.
    if (!(registered && accountLength == 4) && accountLength < 8)
        return refuse(enterAccountNumberText());
    if (accountType.isEmpty())
        return refuse(selectAccountTypeText());
    // An individual account skips both business checks, and the tax id is demanded only while its
    // field is on screen to be filled in.
    if (accountType == companyText()) {
        if (businessName.isEmpty())
            return refuse(enterBnameText());
        if (isTaxIdFieldVisible && taxId.isEmpty())
            return refuse(enterTaxidText());
    }
    // Terms are asked for only before registration; a later edit passes without the tick.
    if (!registered && !tncCheckBox)
        return refuse(acceptTermsAndConditionsText());
    return true;
}

RegisterBankDetailsModel::DateParts RegisterBankDetailsModel::dateOfBirthParts() const
{
    // Splitting an empty date gives one empty part, so it falls under the size test and all three
    // optionals stay unset. "1990-05-17" gives day "17", month "05" and year "1990", leading zeros
    // kept; the parts are not checked to be digits.
    const QStringList parts = dob.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    return {parts.at(2), parts.at(1), parts.at(0)};
}

// Goes from the chosen name to its default currency: "Canada" sets CAD. A name not in the table
// leaves the previous currency in place.
void RegisterBankDetailsModel::updateCurrencyForCountry()
{
    for (const auto &entry : arrayForCountryAndCurreny) {
        if (entry.value(QStringLiteral("name")) == country) {
            currency = firstCurrency(entry.value(QStringLiteral("currencies")));
            return;
        }
    }
}

// Goes the other way, from the code to both name and currency: "JP" sets Japan and JPY. The
// comparison is case-sensitive, and an unknown code changes neither field.
void RegisterBankDetailsModel::updateCountryFromCode()
{
    for (const auto &entry : arrayForCountryAndCurreny) {
        if (entry.value(QStringLiteral("code")) == countryCode && entry.contains(QStringLiteral("name"))) {
            currency = firstCurrency(entry.value(QStringLiteral("currencies")));
            country = entry.value(QStringLiteral("name"));
            return;
        }
    }
}

// A reverse search through the map's values; were two purposes to share a text, the one whose key
// sorts first would win.
QString RegisterBankDetailsModel::selectedPurposeKey() const { return documentPurpose.key(selectedPurpose); }

} // namespace drovel
