// Exact amounts: reading texts and JSON numbers, rounding half away from zero, and the texts shown.
#include "util/Money.h"

#include <QJsonValue>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

TEST(Money, ReadsAndShowsExactly)
{
    struct Case {
        QJsonValue in;
        const char *text;
        const char *shown;
    };
    // The double nearest to 1.005 lies slightly below it, so rounding its binary value would show
    // 1.0; going through the shortest digits gives 1.01. At least one decimal is shown and at most
    // two, so 99.999 becomes 100.0. An amount that rounds to zero loses its minus sign, as -0.004
    // does.
    const QList<Case> cases{
        {25, "25", "25.0"},           {12.346, "12.346", "12.35"},   {QString("-7.255"), "-7.255", "-7.26"},
        {150.0, "150", "150.0"},      {1.005, "1.005", "1.01"},      {QString("99.999"), "99.999", "100.0"},
        {0.1, "0.1", "0.1"},          {QString(" 0012.50 "), "12.5", "12.5"}, {QString("1.5e3"), "1500", "1500.0"},
        {QString("-0.004"), "-0.004", "0.0"}, {1e-7, "0.0000001", "0.0"},    {QString(".5"), "0.5", "0.5"},
        {QString("+5."), "5", "5.0"},  {QString("2E-2"), "0.02", "0.02"}, {QString("0e999"), "0", "0.0"},
        // A large number keeps only its shortest digits, as its text would.
        {4.6634244454519302e+17, "466342444545193000", "466342444545193000.0"},
    };
    for (const Case &c : cases) {
        const std::optional<Money> money = Money::fromJson(c.in);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(money) << c.text;
        EXPECT_EQ(money->text(), c.text);
        EXPECT_EQ(money->displayText(), c.shown) << c.text;
    }
    // Nineteen digits are refused although eighteen were read above, and 1e999 is refused although
    // 0e999 is plain zero. Digits outside ASCII, such as the full-width one here, do not count as
    // digits.
    for (const QJsonValue &bad : {QJsonValue(QString("inf")), QJsonValue(QString("nan")), QJsonValue(QString("")),
                                  QJsonValue(QString("12,5")), QJsonValue(QString("1.2.3")), QJsonValue(true),
                                  QJsonValue(QString("1234567890123456789")), QJsonValue(QString("1e999")),
                                  QJsonValue(QString("1e1234")), QJsonValue(QString("1e")), QJsonValue(QString("e5")),
                                  QJsonValue(QString("-")), QJsonValue(QString::fromUtf8("\uFF11")), QJsonValue()})
        EXPECT_FALSE(Money::fromJson(bad)) << bad.toString().toStdString();
}

TEST(Money, AddsAndComparesWithoutBinaryFractions)
{
    // As doubles these two would add up to 0.30000000000000004. Equality goes by amount, not by
    // the number of decimals written, so 0.3 equals 0.30.
    const Money tenth = *Money::fromText("0.1");
    const Money fifth = *Money::fromText("0.2");
    EXPECT_EQ((tenth + fifth).text(), "0.3");
    EXPECT_EQ(tenth + fifth, *Money::fromText("0.30"));
    EXPECT_LT(*Money::fromText("-7.26"), *Money::fromText("-7.255"));
    EXPECT_EQ((*Money::fromText("10") - *Money::fromText("12.35")).displayText(), "-2.35");
    EXPECT_TRUE(Money::fromText("-0.00")->isZero());
}

} // namespace
} // namespace drovel::test
