// The earning report records: every key optional, each value of another kind giving the default.
#include "model/FORMULA_FIELDS.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace drovel {
namespace {

// Two defaults are not empty or zero: job_status is 2, and the hourly record exists with earning
// "0".
TEST(EarningRecords, AnEmptyObjectGivesTheDefaults)
{
    // The braces matter: with QJsonObject() in their place this line would declare a function.
    const FORMULA_FIELDS line(QJsonObject{});
    EXPECT_TRUE(line.display_name.isEmpty() && line.sum.isEmpty());
    EXPECT_EQ(line.type, 0);
    const WEEK_REPORT day = WEEK_REPORT::initFromJson({});
    EXPECT_EQ(day.day_id, 0);
    ASSERT_TRUE(day.hourlyEarningData);
    EXPECT_EQ(day.hourlyEarningData->earning, QStringLiteral("0"));
    EXPECT_TRUE(day.hourlyEarningData->onDutyTime.isEmpty());
    const WEEK_JOBS job = WEEK_JOBS::initFromJson({});
    EXPECT_EQ(job.job_id, 0);
    EXPECT_EQ(job.job_status, 2);
    EXPECT_TRUE(job.orderId.isEmpty() && job.total.isEmpty());
}

// Each value is read by two members with different defaults, 0 for type and 2 for job_status,
// which tells a value that was read from one that was refused. Numbers are cut towards zero, so
// -2.9 gives -2, but the text "2.5" is not an integer and gives 0 and 2.
TEST(EarningRecords, IntegersFromNumbersTextsAndFlags)
{
    struct Case {
        QJsonValue value;
        qint64 type;
        qint64 status;
    };
    for (const Case &c : QList<Case>{{2, 2, 2},
                                     {2.0, 2, 2},
                                     {QStringLiteral("2"), 2, 2},
                                     {true, 1, 1},
                                     {3, 3, 3},
                                     {QStringLiteral("3"), 3, 3},
                                     {2.9, 2, 2},
                                     {-2.9, -2, -2},
                                     {QStringLiteral("2.5"), 0, 2},
                                     {QStringLiteral(""), 0, 2},
                                     {QJsonValue::Null, 0, 2},
                                     {QJsonObject{}, 0, 2}}) {
        // A JSON document holds an array or object at its top level, so the value is wrapped in an
        // array to print it.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(FORMULA_FIELDS(QJsonObject{{"type", c.value}}).type, c.type);
        EXPECT_EQ(WEEK_JOBS::initFromJson({{"job_status", c.value}}).job_status, c.status);
    }
    EXPECT_EQ(WEEK_JOBS::initFromJson({{"job_id", 12.7}}).job_id, 12);
    // This is 2^53 + 1, which a double cannot hold. Reading the text by way of a double would give
    // a number ending in 992.
    EXPECT_EQ(WEEK_JOBS::initFromJson({{"job_id", QStringLiteral("9007199254740993")}}).job_id, 9007199254740993LL);
}

// Numbers become their shortest text, so 12.50 gives "12.5", while texts are kept as they are,
// leading space included. A true gives "1"; null and an array give an empty text.
TEST(EarningRecords, TextsFromNumbersAndTexts)
{
    struct Case {
        QJsonValue value;
        QString text;
    };
    for (const Case &c : QList<Case>{{150, "150"},
                                     {150.75, "150.75"},
                                     {12.0, "12"},
                                     {12.50, "12.5"},
                                     {QStringLiteral("150.75"), "150.75"},
                                     {QStringLiteral(" 7"), " 7"},
                                     {true, "1"},
                                     {QJsonValue::Null, ""},
                                     {QJsonArray{}, ""}}) {
        EXPECT_EQ(FORMULA_FIELDS(QJsonObject{{"sum", c.value}}).sum, c.text);
        EXPECT_EQ(WEEK_REPORT::initFromJson({{"total", c.value}}).total, c.text);
    }
    EXPECT_EQ(WEEK_JOBS::initFromJson({{"order_id", 98765}}).orderId, QStringLiteral("98765"));
    // Texts only: a number is no label.
    EXPECT_TRUE(FORMULA_FIELDS(QJsonObject{{"display_name", 5}}).display_name.isEmpty());
    EXPECT_TRUE(HourlyEarningData::initFromJson(QJsonObject{{"onDutyTime", 3}}).onDutyTime.isEmpty());
}

// WEEK_REPORT creates the hourly record even when its key is missing, null or an array, so callers
// can read through the pointer. An object without earnings still gives "0".
TEST(EarningRecords, TheHourlyRecordIsAlwaysThere)
{
    for (const QJsonValue &value : {QJsonValue(), QJsonValue(QJsonValue::Null), QJsonValue(QJsonArray{}),
                                    QJsonValue(QJsonObject{{"onDutyTime", "5h"}})}) {
        QJsonObject day;
        // An undefined value stands for the missing key, so nothing is inserted.
        if (!value.isUndefined())
            day.insert("hourly_earnings_data", value);
        EXPECT_EQ(WEEK_REPORT::initFromJson(day).hourlyEarningData->earning, QStringLiteral("0"));
    }
    // The numbers 0 and 14 come out as the texts "0" and "14".
    const WEEK_REPORT day = WEEK_REPORT::initFromJson(
        {{"hourly_earnings_data", QJsonObject{{"earnings", 0}, {"onDutyTime", "5h 10m"}}}, {"date", 14}});
    EXPECT_EQ(day.hourlyEarningData->earning, QStringLiteral("0"));
    EXPECT_EQ(day.hourlyEarningData->onDutyTime, QStringLiteral("5h 10m"));
    EXPECT_EQ(day.date, QStringLiteral("14"));
}

// One entry of another kind discards the whole list: an object followed by 3 gives no lines, not
// one. A lone object is not taken as a list of one either.
TEST(EarningRecords, AListWithAnythingButObjectsGivesNoLines)
{
    const QJsonObject base{{"display_name", "Base"}, {"sum", 10}};
    EXPECT_EQ(FORMULA_FIELDS::listFromJson(QJsonArray{base, base}).size(), 2);
    EXPECT_TRUE(FORMULA_FIELDS::listFromJson(QJsonArray{base, 3}).isEmpty());
    EXPECT_TRUE(FORMULA_FIELDS::listFromJson(QJsonValue()).isEmpty());
    EXPECT_TRUE(FORMULA_FIELDS::listFromJson(base).isEmpty());
}

} // namespace
} // namespace drovel
