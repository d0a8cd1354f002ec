/*
 * Turns the account reply's JSON into the record behind the payout form.
 * BankDataModel::initWithJSON reads the needed paths first, then goes through the legal entity and
 * asks isFieldNeeded about one key at a time. That call both answers and appends to the section
 * lists and the addresses' mandatory fields, so the order of reading sets the order of the extra
 * sections. Before returning, the verification status is copied into the agent held by Singleton.
 * BankDetailsModel reads the bank account in a separate step.
 */
#include "wallet/BankDataModel.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "util/JsonRead.h"
#include "util/Texts.h"

#include "kit/core/IntegerConversion.h"

#include <QJsonArray>

namespace drovel {
namespace {

// A whole number, or the integer a text holds; `otherwise` for a text that holds none.
qint64 integerOf(const QJsonValue &value, qint64 otherwise)
{
    // `otherwise` covers only texts. A number loses its fraction, and any other kind would read as
    // 0, so both callers check the kind first.
    if (value.isString())
        return json::parseWholeNumber(value.toString()).value_or(otherwise);
    return kit::truncatedInteger(value.toDouble());
}

QString textOf(const QJsonObject &json, const char *key, const QString &otherwise)
{
    return json::text(json.value(QLatin1String(key))).value_or(otherwise);
}

// Each part found adds itself and, unless it is the day, a dash; the count of pieces then decides.
// Year 1990, month 1 and day 5 give 1990-1-5. Without the month the text is 1990-5, only two
// pieces, so the result is empty.
QString birthDate(const QJsonObject &dob)
{
    QString date;
    const char *keys[] = {"year", "month", "day"};
    for (int i = 0; i < 3; ++i) {
        const QJsonValue part = dob.value(QLatin1String(keys[i]));
        if (part.isDouble())
            date += json::numberText(part.toDouble());
        else if (part.isString())
            date += part.toString();
        else
            continue;
        if (i < 2)
            date += QLatin1Char('-');
    }
    return date.split(QLatin1Char('-')).size() == 3 ? date : QString();
}

// Maps the third part of a needed path, such as city in legal_entity.address.city. A name outside
// these five gives nothing, and the caller then marks no field.
std::optional<AddressDetails> addressPart(const QString &name)
{
    if (name == QLatin1String("city"))
        return AddressDetails::city;
    if (name == QLatin1String("line1"))
        return AddressDetails::line1;
    if (name == QLatin1String("line2"))
        return AddressDetails::line2;
    if (name == QLatin1String("postal_code"))
        return AddressDetails::postalCode;
    if (name == QLatin1String("state"))
        return AddressDetails::state;
    return std::nullopt;
}

QString verificationTextFor(qint64 status)
{
    switch (status) {
    case 1: return verifiedText();
    case 2: return unverifiedText();
    case 3: return rejectedText();
    default: return pendingTasksText();
    }
}

} // namespace

std::shared_ptr<BankDataModel> BankDataModel::initWithJSON(const QJsonObject &data)
{
    auto record = std::make_shared<BankDataModel>();
    BankDataModel &r = *record;
    r.bankDetails = json::object(data, QStringLiteral("bank_details")).value_or(QJsonObject());
    // Must be filled before the first isFieldNeeded call, which searches it. Without a usable list
    // every key counts as not needed.
    if (const auto needed = json::array(data, QStringLiteral("fields_needed"))) {
        QStringList paths;
        for (const QJsonValue &entry : *needed)
            if (entry.isString())
                paths << entry.toString();
        // A list that is not all texts is not the list of texts the record holds.
        if (paths.size() == needed->size())
            r.fieldsNeeded = paths;
    }
    r.legalEntity = json::object(data, QStringLiteral("legal_entity")).value_or(QJsonObject());
    const QJsonObject &entity = r.legalEntity;

    r.businessName = textOf(entity, "business_name", r.businessName);
    r.accountID = textOf(data, "account_id", r.accountID);
    r.accountType = textOf(entity, "type", r.accountType);
    r.firstName = textOf(entity, "first_name", r.firstName);
    r.lastName = textOf(entity, "last_name", r.lastName);
    r.email = textOf(entity, "email", r.email);
    r.phoneNumber = textOf(entity, "phone", r.phoneNumber);
    r.companyPhoneNumber = textOf(entity, "company_phone", r.companyPhoneNumber);

    if (const auto dob = json::object(entity, QStringLiteral("dob")))
        r.dob = birthDate(*dob);

    if (const auto address = json::object(entity, QStringLiteral("address"))) {
        // The new address must be in place before isFieldNeeded runs, since that call writes
        // mandatory fields into the object `address` points to. It also stands left of || on
        // purpose: with isEmpty tested first, a filled address would skip the call and lose its
        // marks.
        r.address = std::make_shared<AddressModel>(AddressModel::initWithJSON(*address));
        if (r.isFieldNeeded(QStringLiteral("address")) || !r.address->isEmpty())
            r.sectionsArray << BankDetailsType::address;
    }
    if (const auto address = json::object(entity, QStringLiteral("personal_address"))) {
        r.personalAddress = std::make_shared<AddressModel>(AddressModel::initWithJSON(*address));
        if (r.isFieldNeeded(QStringLiteral("personal_address")) || !r.personalAddress->isEmpty())
            r.sectionsArray << BankDetailsType::personalAddress;
    }
    if (const auto ssn = json::text(entity, QStringLiteral("ssn_last_4"))) {
        r.ssn = *ssn;
        if (r.isFieldNeeded(QStringLiteral("ssn_last_4")) || !r.ssn.isEmpty())
            r.sectionsArray << BankDetailsType::ssn;
    }
    if (const auto id = json::text(entity, QStringLiteral("personal_id_number"))) {
        r.personalIdNo = *id;
        if (r.isFieldNeeded(QStringLiteral("personal_id_number")) || !r.personalIdNo.isEmpty())
            r.sectionsArray << BankDetailsType::personalIdNo;
    }
    if (const auto verification = json::object(entity, QStringLiteral("verification"))) {
        // The answer is dropped: the call is made for its side effect of adding the document
        // sections.
        r.isFieldNeeded(QStringLiteral("verification"));
        const QJsonValue status = verification->value(QStringLiteral("status"));
        if (status.isDouble() || status.isString())
            r.verificationStatus = integerOf(status, 0);
    }
    const QJsonValue taxId = entity.value(QStringLiteral("business_tax_id"));
    if (taxId.isDouble() || taxId.isString()) {
        // A text without a number gives 1, which keeps the tax id off the form, just as a missing
        // value does.
        r.taxId = integerOf(taxId, 1);
        r.isTaxIdMandatory = r.isFieldNeeded(QStringLiteral("business_tax_id"));
    } else {
        r.isTaxIdMandatory = false;
    }

    const qint64 status = r.verificationStatus;
    Singleton::shared().changeFleetDetails([status](FleetInfoDetails &agent) {
        // The settings are copied and the copy is swapped in, so code still holding the previous
        // StripeDetails sees no change. A reply without a status stores 0 here.
        auto stripe = agent.stripeDetails ? std::make_shared<StripeDetails>(*agent.stripeDetails)
                                          : std::make_shared<StripeDetails>();
        stripe->status = status;
        agent.stripeDetails = stripe;
    });
    r.verificationText = verificationTextFor(r.verificationStatus);
    return record;
}

// Matches paths whose first part is legal_entity and whose second is the key:
// legal_entity.address.city matches `address` and marks the city as mandatory. The lists are only
// appended to, so asking twice about a key can list its sections twice.
bool BankDataModel::isFieldNeeded(const QString &key)
{
    bool needed = false;
    for (const QString &entry : fieldsNeeded) {
        const QStringList parts = entry.split(QLatin1Char('.'));
        if (parts.size() < 2 || parts.at(0) != QLatin1String("legal_entity") || parts.at(1) != key)
            continue;
        const QString third = parts.size() > 2 ? parts.at(2) : QString();
        if (key == QLatin1String("address") || key == QLatin1String("personal_address")) {
            // A path that ends at the address, or names an unknown part, makes the section needed
            // without marking a field. The loop goes on because each entry can name a different
            // part.
            if (const auto part = addressPart(third))
                (key == QLatin1String("address") ? address : personalAddress)->mandatoryFields << *part;
            needed = true;
        } else if (key == QLatin1String("ssn_last_4")) {
            mandatorySections << BankDetailsType::ssn;
            // Returning at the first match lists the section once per call, even when several
            // paths match.
            return true;
        } else if (key == QLatin1String("personal_id_number")) {
            mandatorySections << BankDetailsType::personalIdNo;
            return true;
        } else if (key == QLatin1String("business_tax_id")) {
            return true;
        } else if (key == QLatin1String("verification")) {
            if (third == QLatin1String("document")) {
                sectionsArray << BankDetailsType::documentPurpose << BankDetailsType::document;
                mandatorySections << BankDetailsType::documentPurpose << BankDetailsType::document;
            } else if (third == QLatin1String("additional_document")) {
                sectionsArray << BankDetailsType::additionalDocumnet;
                mandatorySections << BankDetailsType::additionalDocumnet;
            }
            return true;
        } else {
            needed = true;
        }
    }
    return needed;
}

BankDetailsModel BankDetailsModel::initWithJSON(const QJsonObject &json)
{
    BankDetailsModel record;
    // A missing key or another kind of value leaves the default, so an account without a country
    // stays US. An empty text does replace the default.
    const auto read = [&json](const char *key, QString &field) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isDouble())
            field = json::numberText(value.toDouble());
        else if (value.isString())
            field = value.toString();
    };
    read("account_number", record.accountNumber);
    read("country", record.country);
    read("currency", record.currency);
    read("routing_number", record.routingNumber);
    return record;
}

} // namespace drovel
