/*
 * Runs one table of data type names through the section lookup and the two date checks, so that
 * the three answers for a name are compared side by side. The names that have a section are
 * collected on the way and must equal the task data type list, which ties the table to the list in
 * both content and order.
 */
#include "model/CustomFields.h"
#include "state/SectionKinds.h"
#include "util/CustomFieldTypes.h"

#include <gtest/gtest.h>

using namespace drovel;

// Every data type the platform sends, with its section and whether it is a date kind and holds a day
// alone; the names it does not send get no section and are no date.
TEST(SectionKinds, EachDataTypeItsSectionAndDateKind)
{
    using S = DETAIL_SECTION;
    // Matching is by exact spelling: "Date-Future" has a section but "Date-future" has none. Two
    // names may share a section, as "Document" and "DocumentWithExpiry" do.
    const struct {
        const char *type;
        std::optional<S> section;
        bool date, dayOnly;
    } cases[] = {
        {"Text", S::text, false, false},
        {"Number", S::number, false, false},
        {"Email", S::email, false, false},
        {"Telephone", S::telephone, false, false},
        {"URL", S::url, false, false},
        {"Date", S::date, true, true},
        {"Date-Future", S::dateFuture, true, true},
        {"Date-Past", S::datePast, true, true},
        {"Date-Time", S::dateTime, true, false},
        {"Datetime-Future", S::dateTimeFuture, true, false},
        {"Datetime-Past", S::dateTimePast, true, false},
        {"Dropdown", S::dropdown, false, false},
        {"Checkbox", S::checkbox, false, false},
        {"Checklist", S::checklist, false, false},
        {"Table", S::table, false, false},
        {"Barcode", S::customBarcode, false, false},
        {"BarcodeVerification", S::barcodeVerification, false, false},
        {"Image", S::customImage, false, false},
        {"Document", S::document, false, false},
        {"DocumentWithExpiry", S::document, false, false},
        {"Signature", S::Signature, false, false},
        {"Audio", S::audio, false, false},
        {"Conditional-Dropdown", S::conditionalDropdown, false, false},
        {"Conditional-Checkbox", S::conditionalCheckbox, false, false},
        {"date", std::nullopt, false, false},
        {"Date-future", std::nullopt, false, false},
        {"Datetime", std::nullopt, false, false},
        {"", std::nullopt, false, false},
    };
    // Filled in table order and compared as a list, so a new data type needs its row at the same
    // position as in taskDataTypes.
    QStringList sent;
    for (const auto &c : cases) {
        EXPECT_EQ(sectionKindOfDataType(c.type), c.section) << c.type;
        EXPECT_EQ(fieldType::isDateType(c.type), c.date) << c.type;
        EXPECT_EQ(fieldType::dateOnlyTypes().contains(c.type), c.dayOnly) << c.type;
        if (c.section)
            sent << c.type;
    }
    EXPECT_EQ(sent, CustomFields::taskDataTypes());
}
