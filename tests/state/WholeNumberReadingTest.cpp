#include "model/AvailabilityDay.h"
#include "model/ChecklistData.h"
#include "model/CustomFields.h"
#include "model/FORMULA_FIELDS.h"
#include "state/FleetInfoDetails.h"
#include "util/ProfileJson.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <limits>

using namespace drovel;

namespace {
constexpr qint64 top = std::numeric_limits<qint64>::max();
constexpr qint64 bottom = std::numeric_limits<qint64>::min();
} // namespace

// The readers that take a JSON number as a whole number, on fractions, values no 64-bit integer holds
// and values that are no number: the exact readers and those that keep the whole part give none (or
// their fallback), the ids are held at the ends of the range, and nothing converts out of range.
TEST(WholeNumberReading, FractionsAndValuesOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::optional<qint64> checklistId; // a checklist item's "id": whole numbers only
        qint64 earning;                    // an earning line's "type", 0 as the fallback
        std::optional<qint64> capacity;    // a day's "total_capacity"
        std::optional<qint64> attribute;   // a custom field's "attribute"
        std::optional<qint64> profileId;   // the profile's "fleet_id"
        QList<qint64> rightTypes;          // a fleet right's "right_type"
    } cases[] = {
        {3, 3, 3, 3, 3, 3, {3}},
        {2.5, 0, 2, 2, 2, 2, {2}},
        {-2.5, 0, -2, -2, -2, -2, {-2}},
        {9.21e18, 9210000000000000000, 9210000000000000000, 9210000000000000000, 9210000000000000000,
         9210000000000000000, {9210000000000000000}},
        {1e19, 0, 0, std::nullopt, top, top, {}},
        {-1e19, 0, 0, std::nullopt, bottom, bottom, {}},
        {inf, 0, 0, std::nullopt, 0, top, {}},
        {nan, 0, 0, std::nullopt, 0, 0, {}},
    };
    for (const auto &c : cases) {
        const QJsonValue v(c.value);
        EXPECT_EQ(ChecklistData(QJsonObject{{"id", v}}).check_id, c.checklistId) << c.value;
        EXPECT_EQ(earningJson::integer(v, 0), c.earning) << c.value;
        EXPECT_EQ(CapacityModel::initWithJSON({{"total_capacity", v}})->total_capacity, c.capacity) << c.value;
        EXPECT_EQ(CustomFields(QJsonObject{{"attribute", v}}, false).attribute, c.attribute) << c.value;
        EXPECT_EQ(profile_json::numberOrText({{"fleet_id", v}}, "fleet_id"), c.profileId) << c.value;
        const FleetInfoDetails agent(QJsonObject{{"fleet_rights", QJsonArray{QJsonObject{{"right_type", v}}}}});
        EXPECT_EQ(agent.rightsArrayType, c.rightTypes) << c.value;
    }
}
