/*
 * Reads a postal address from JSON and checks that its required parts are filled in. The parts
 * table ties each part to its JSON key and text() ties it to its field, so the reader and the
 * check work on parts without naming fields. initWithJSON() leaves mandatoryFields empty; until a
 * caller fills it, validateMandatoryFields() returns true.
 */
#include "wallet/AddressModel.h"

#include "state/Singleton.h"
#include "util/Texts.h"

#include <array>

namespace drovel {
namespace {

struct Part {
    AddressDetails part;
    const char *key;
};
// The order here becomes the order of addressArray, whatever the order of the keys in the reply.
constexpr std::array<Part, 5> parts{{{AddressDetails::city, "city"},
                                     {AddressDetails::line1, "line1"},
                                     {AddressDetails::line2, "line2"},
                                     {AddressDetails::postalCode, "postal_code"},
                                     {AddressDetails::state, "state"}}};

QString missingText(AddressDetails part)
{
    switch (part) {
    case AddressDetails::city: return enterCityText();
    case AddressDetails::line1: return enterLine1Text();
    case AddressDetails::line2: return enterLine2Text();
    case AddressDetails::postalCode: return enterPostalcodeText();
    case AddressDetails::state: return enterStateText();
    }
    return QString();
}

} // namespace

AddressModel AddressModel::initWithJSON(const QJsonObject &json)
{
    AddressModel address;
    for (const Part &part : parts) {
        const QString key = QLatin1String(part.key);
        if (!json.contains(key))
            continue;
        // A key that is present without a text value still adds its part: {"city": "Pune",
        // "line1": null} gives the parts city and line1, with line1 empty.
        const QJsonValue value = json.value(key);
        address.text(part.part) = value.isString() ? value.toString() : QString();
        address.addressArray << part.part;
    }
    return address;
}

QString &AddressModel::text(AddressDetails part)
{
    switch (part) {
    case AddressDetails::city: return city;
    case AddressDetails::line1: return line1;
    case AddressDetails::line2: return line2;
    case AddressDetails::postalCode: return postalCode;
    case AddressDetails::state: return state;
    }
    return city;
}

// The cast only reuses the switch above; nothing is written through it, and the result is const
// again.
const QString &AddressModel::text(AddressDetails part) const { return const_cast<AddressModel *>(this)->text(part); }

bool AddressModel::isEmpty() const
{
    return city.isEmpty() && line1.isEmpty() && line2.isEmpty() && postalCode.isEmpty() && state.isEmpty();
}

bool AddressModel::validateMandatoryFields() const
{
    for (AddressDetails part : mandatoryFields) {
        if (text(part).isEmpty()) {
            Singleton::shared().showErrorMessage(missingText(part), ERROR_TYPE::error);
            return false;
        }
    }
    return true;
}

} // namespace drovel
