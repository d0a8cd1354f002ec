#pragma once
#include "model/BankDetailsTypes.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace drovel {

// One postal address of the payout account. The payout screen shares the object between the
// platform's account record and the form's values, so it is held by shared pointer.
class AddressModel {
public:
    AddressModel() = default;
    static AddressModel initWithJSON(const QJsonObject &json);

    // Which parts the platform's reply carried: the rows the form shows.
    QList<AddressDetails> addressArray;
    QString city;
    QString line1;
    QString line2;
    QString postalCode;
    QString state;
    // Which parts the platform still requires.
    QList<AddressDetails> mandatoryFields;

    bool isEmpty() const;
    // Shows the first required part left empty as an error; false then.
    bool validateMandatoryFields() const;

    QString &text(AddressDetails part);
    const QString &text(AddressDetails part) const;
};

} // namespace drovel
