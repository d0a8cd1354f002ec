#pragma once
#include "model/BankDetailsTypes.h"
#include "wallet/AddressModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace drovel {

// The payout account the platform keeps for the agent: the "data" of its account reply. Reading it
// also decides which extra sections the form shows and which must be filled.
class BankDataModel {
public:
    BankDataModel() = default;
    virtual ~BankDataModel() = default;
    // Also stores the verification status in the signed-in agent's payout settings.
    static std::shared_ptr<BankDataModel> initWithJSON(const QJsonObject &data);

    QJsonObject bankDetails;
    // Dotted paths the payment provider still needs, such as legal_entity.address.city.
    QStringList fieldsNeeded;
    QJsonObject legalEntity;
    // year-month-day without zero padding
    QString dob;
    QString firstName;
    QString lastName;
    QString email;
    QString phoneNumber;
    QString companyPhoneNumber;
    QString accountType;
    QString businessName;
    // The form shows the tax id only when this is 0.
    qint64 taxId = 1;
    QString ssn;
    QString personalIdNo;
    bool isTaxIdMandatory = true;
    std::shared_ptr<AddressModel> address = std::make_shared<AddressModel>();
    std::shared_ptr<AddressModel> personalAddress = std::make_shared<AddressModel>();
    QList<BankDetailsType> sectionsArray;
    QList<BankDetailsType> mandatorySections;
    // 1 verified, 2 unverified, 3 rejected, anything else pending.
    qint64 verificationStatus = 0;
    QString verificationText;
    QString accountID;

    // Whether a "fields_needed" entry names the key under legal_entity; records what the matching
    // entries require each time it is asked.
    virtual bool isFieldNeeded(const QString &key);
};

// The bank account of the payout account.
class BankDetailsModel {
public:
    static BankDetailsModel initWithJSON(const QJsonObject &json);

    QString accountNumber;
    QString country = QStringLiteral("US");
    QString currency = QStringLiteral("USD");
    QString routingNumber;

private:
    BankDetailsModel() = default;
};

} // namespace drovel
