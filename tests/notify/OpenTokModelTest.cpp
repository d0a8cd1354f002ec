/*
 * Checks how a call record is read from JSON: strings and whole numbers become text, other values
 * leave a field unset.
 */
#include "notify/OpenTokModel.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
OpenTokModel read(const char *json)
{
    return OpenTokModel(QJsonDocument::fromJson(json).object());
}
} // namespace

TEST(OpenTokModel, KeepsTextsAndWritesWholeNumbersAsText)
{
    const auto m = read(R"({"api_key": 4711, "session_id": "2_MX4", "token": "T1==", "call_log_id": 90031})");
    EXPECT_EQ(m.apiKey, QStringLiteral("4711"));
    EXPECT_EQ(m.sessionId, QStringLiteral("2_MX4"));
    EXPECT_EQ(m.token, QStringLiteral("T1=="));
    EXPECT_EQ(m.callLogId, QStringLiteral("90031"));
    EXPECT_TRUE(m.isComplete());
}

// None of a fraction, a null, a boolean or an object is turned into text.
TEST(OpenTokModel, OtherValuesLeaveFieldsEmptyAndTheRecordIncomplete)
{
    const auto m = read(R"({"api_key": 2.5, "session_id": null, "call_log_id": true, "token": {}})");
    EXPECT_FALSE(m.apiKey);
    EXPECT_FALSE(m.sessionId);
    EXPECT_FALSE(m.token);
    EXPECT_FALSE(m.callLogId);

    // The first record has no token and the second an empty one; either is enough to make it
    // incomplete, while the numeric session_id is not the cause.
    EXPECT_FALSE(read(R"({"api_key": "k", "session_id": 12, "call_log_id": "3"})").isComplete());
    EXPECT_FALSE(read(R"({"api_key": "k", "session_id": 12, "token": "", "call_log_id": "3"})").isComplete());
}
