/*
 * Reads replies with ActionAnswer::read and checks the kind, status, message and data that come
 * out. A table pairs the transport's success flag with different statuses, and each row runs once
 * with data in the reply and once without. A separate test covers the fallback for a message that
 * is missing, empty or not a text.
 */
#include "net/ActionAnswer.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace drovel;

namespace {

using Kind = ActionAnswer::Kind;

// One row: the flag and status that go in, and the kind and status that must come out. The status
// read is empty for a fraction such as 101.5 or a text such as "200", whereas a sent 0 is read as
// 0.
struct StatusCase {
    const char *name;
    bool success;
    QJsonValue status; // undefined: no "status" key at all
    Kind kind;
    std::optional<qint64> readStatus;
};

// Every success flag against every status the screens meet, and statuses that are not whole numbers.
const StatusCase statusCases[] = {
    {"answered200", true, 200, Kind::accepted, 200},
    {"answered101", true, 101, Kind::sessionExpired, 101},
    {"answered400", true, 400, Kind::refused, 400},
    {"answeredNoStatus", true, QJsonValue(QJsonValue::Undefined), Kind::refused, std::nullopt},
    {"answered0", true, 0, Kind::refused, 0},
    {"answered200AsText", true, "200", Kind::refused, std::nullopt},
    {"answered101Fraction", true, 101.5, Kind::refused, std::nullopt},
    {"failed200", false, 200, Kind::refused, 200},
    {"failed101", false, 101, Kind::refused, 101},
    {"failed400", false, 400, Kind::refused, 400},
    {"failedNoStatus", false, QJsonValue(QJsonValue::Undefined), Kind::unanswered, std::nullopt},
    {"failed0", false, 0, Kind::unanswered, 0},
    {"failed101AsText", false, "101", Kind::unanswered, std::nullopt},
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages in place of
// the raw bytes of the struct.
void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

class ActionAnswerRead : public testing::TestWithParam<StatusCase> {};

TEST_P(ActionAnswerRead, KindStatusMessageAndData)
{
    const StatusCase &c = GetParam();
    const QJsonObject data{{"job_id", 7}};
    for (const bool withData : {true, false}) {
        SCOPED_TRACE(withData ? "with data" : "without data");
        QJsonObject reply{{"message", "Said"}};
        // The key is left out for an undefined status, so the row tests a reply without a status
        // and not one with an odd value.
        if (!c.status.isUndefined())
            reply.insert("status", c.status);
        if (withData)
            reply.insert("data", data);
        const ActionAnswer a = ActionAnswer::read(c.success, reply);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.status, c.readStatus);
        EXPECT_EQ(a.message, "Said");
        EXPECT_EQ(a.accepted(), c.kind == Kind::accepted);
        EXPECT_EQ(a.sessionExpired(), c.kind == Kind::sessionExpired);
        // Looks at the status alone. For "failed101" the kind is refused and sessionExpired() is
        // false, but this is still true.
        EXPECT_EQ(a.sessionExpiredEvenRefused(), c.readStatus == 101);
        // Only an answered reply hands its data on, as it came (absent stays absent).
        const QJsonValue expected = !c.success ? QJsonValue()
                                    : withData ? QJsonValue(data)
                                               : QJsonValue(QJsonValue::Undefined);
        EXPECT_EQ(a.data, expected);
    }
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, ActionAnswerRead, testing::ValuesIn(statusCases),
                         [](const testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

TEST(ActionAnswerMessage, FallsBackOnlyWhenMissingOrEmpty)
{
    EXPECT_EQ(ActionAnswer::read(true, {{"status", 101}}).messageOr("Fallback"), "Fallback");
    // An empty text and the number 12 count as no message, just like a missing key; only a text
    // with content replaces the fallback.
    EXPECT_EQ(ActionAnswer::read(true, {{"status", 101}, {"message", ""}}).messageOr("Fallback"), "Fallback");
    EXPECT_EQ(ActionAnswer::read(true, {{"status", 101}, {"message", 12}}).messageOr("Fallback"), "Fallback");
    EXPECT_EQ(ActionAnswer::read(false, {{"status", 400}, {"message", "No"}}).messageOr("Fallback"), "No");
}

} // namespace
