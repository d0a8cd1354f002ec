#pragma once
#include "model/BankDetailsTypes.h"
#include "state/Constants.h"
#include "wallet/AddressModel.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace drovel {

// What the agent typed or picked on the payout account form, the fixed tables the form offers and
// the checks run before sending. The form reads it to build its requests.
class RegisterBankDetailsModel {
public:
    RegisterBankDetailsModel();

    QString firstName;
    QString lastName;
    QString email;
    QString phoneNumber;
    QString companyPhoneNumber;
    // "yyyy-MM-dd"
    QString dob;
    // A "name" of arrayForCountryAndCurreny.
    QString country = QStringLiteral("United States");
    QString countryCode = QStringLiteral("US");
    QString currency = QStringLiteral("USD");
    QString accountNo;
    QString routingNo;
    // One of arrayForAccountType.
    QString accountType;
    QString businessName;
    QString taxId;
    QString ssnNo;
    bool isTaxIdFieldVisible = true;
    QString personalIdNo;
    QString documentType;
    QString documentURL;
    QImage documentImage;
    ImageType docType = ImageType::bankDocuments;
    std::optional<QByteArray> documentData;
    bool tncCheckBox = false;
    QStringList arrayForAccountType;
    std::shared_ptr<AddressModel> bankAddress = std::make_shared<AddressModel>();
    std::shared_ptr<AddressModel> personalAddress = std::make_shared<AddressModel>();
    // The chosen purpose's display text; the platform gets its key.
    QString selectedPurpose;
    QStringList allowedUTIs;
    // Purpose key to display text.
    QMap<QString, QString> documentPurpose;
    // "name", "code" and "currencies" (comma-separated, the first the default).
    QList<QMap<QString, QString>> arrayForCountryAndCurreny;

    bool isCompanyAccount() const;
    // Shows the first failure as an error; false then.
    bool validateAccountDetails(bool registered, const QList<BankDetailTypes> &bankRows) const;

    struct DateParts {
        std::optional<QString> day;
        std::optional<QString> month;
        std::optional<QString> year;
    };
    DateParts dateOfBirthParts() const;
    void updateCurrencyForCountry();
    void updateCountryFromCode();
    // The key the platform receives for the chosen purpose; empty when none matches.
    QString selectedPurposeKey() const;
};

} // namespace drovel
