#pragma once
#include <QtGlobal>
#include <cmath>
#include <limits>
#include <optional>

// Converting a double to a 64-bit integer is undefined behaviour when the value does not fit (or
// is NaN), and stored or received numbers can be anything: every such conversion goes through these.
namespace kit {

// 2^63, exact as a double: the first value past the top of the range.
inline constexpr double kInt64Limit = 9223372036854775808.0;

// The value when it is finite, whole and inside the range of a 64-bit integer.
inline std::optional<qint64> exactInteger(double d)
{
    if (d >= -kInt64Limit && d < kInt64Limit && std::trunc(d) == d)
        return qint64(d);
    return std::nullopt;
}

// The whole part, held at the ends of the range; NaN gives 0.
inline qint64 truncatedInteger(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= kInt64Limit)
        return std::numeric_limits<qint64>::max();
    if (d < -kInt64Limit)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

} // namespace kit
