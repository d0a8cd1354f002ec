#include "state/FleetInfoDetails.h"

namespace drovel {

void FleetInfoDetails::readTaskRecords(const QJsonObject &)
{
}

void FleetInfoDetails::applyTaxiRides() const
{
}

void FleetInfoDetails::encodeTaxiRides(kit::KeyedArchiver &) const
{
}

void FleetInfoDetails::encodeSignupTemplate(kit::KeyedArchiver &) const
{
}

void FleetInfoDetails::decodeTaskRecords(const kit::KeyedUnarchiver &)
{
}

} // namespace drovel
