#pragma once
#include "model/FORMULA_FIELDS.h"
#include "widgets/AttributedText.h"

#include <QString>
#include <optional>

namespace drovel {

// The rich texts of the earnings screens: the total payout caption, a task's row and a breakdown line.
// Platform texts go in as plain runs, so none of them can turn into markup.
class EarningModel {
public:
    // "Total Payout", two spaces, then the amount as passed, larger and heavier.
    AttributedText totalPayoutTitle(const QString &amount) const;
    // Time and type with the status, the id, the order id when there is one, distance and duration.
    AttributedText taskEarningText(const WEEK_JOBS &job) const;
    // The line's name over its value: "-" when it has none, the theme colour for a line of type 2.
    AttributedText formulaFieldText(const FORMULA_FIELDS &field) const;
};

// A text that is wholly a decimal number (no surrounding space), as a 32-bit float.
std::optional<float> decimalFloat(const QString &text);
// The shortest text that reads back as the same float, ".0" after a whole number (12 gives "12.0").
QString shortestFloatText(float value);

} // namespace drovel
