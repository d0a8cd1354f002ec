/*
 * Builds history records, field rules and captions from small JSON literals and checks what each
 * member holds when its value is missing, of another kind or only partly readable. The tests pass
 * a literal through obj() and read the members of the record made from it. How strict the reading
 * is differs by member: an id may come as a number or as digits in a text, while a fleet id or a
 * latitude given as text falls back to 0.
 */
#include "model/AppOptionalFields.h"
#include "model/Caption.h"
#include "model/TaskHistory.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
// Malformed JSON gives an empty object without complaint, so a typo in a literal would test the
// defaults instead of the case.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(json).object(); }
} // namespace

TEST(TaskHistory, JsonKinds)
{
    const TaskHistory empty{QJsonObject()};
    EXPECT_EQ(empty.taskDescription, QString());
    EXPECT_EQ(empty.fleetId, 0);
    EXPECT_EQ(empty.IDs, 0);
    EXPECT_EQ(empty.latitude, 0.0);
    EXPECT_EQ(empty.extra_fields, QString());

    struct Case {
        const char *json;
        qint64 id;
    };
    // A text gives an id only when all of it is the number: "4x" and " 42" both give 0. The number
    // 4.5 gives 0 as well and is not cut to 4.
    for (const Case &c : {Case{R"({"id": 42})", 42}, Case{R"({"id": "42"})", 42}, Case{R"({"id": "4x"})", 0},
                          Case{R"({"id": " 42"})", 0}, Case{R"({"id": 4.5})", 0}})
        EXPECT_EQ(TaskHistory(obj(c.json)).IDs, c.id) << c.json;

    const TaskHistory typed{obj(R"({"fleet_id": "12", "latitude": "30.7", "longitude": 2.5, "extra_fields": 3})")};
    EXPECT_EQ(typed.fleetId, 0);
    EXPECT_EQ(typed.latitude, 0.0);
    EXPECT_EQ(typed.longitude, 2.5);
    EXPECT_EQ(typed.extra_fields, QString());

    // The copy must share no state with its source: after the copy's description changes, the
    // source still reads "u".
    const TaskHistory image{obj(R"({"type": "image_added", "description": "u", "creation_datetime": "t"})")};
    const auto copy = image.copy();
    copy->taskDescription = "other";
    EXPECT_EQ(copy->type, QString("image_added"));
    EXPECT_EQ(copy->creationDatetime, QString("t"));
    EXPECT_EQ(image.taskDescription, QString("u"));
}

TEST(AppOptionalFields, RequiredAndValue)
{
    struct Case {
        const char *json;
        bool required;
        qint64 value;
    };
    // The texts "false" and "0" turn the rule off, but the match is case-sensitive, so "FALSE"
    // leaves it on. Value texts are read more loosely than ids: leading spaces are skipped,
    // reading stops at the first non-digit ("12abc" gives 12), and a text too large for qint64
    // stops at its maximum. A fractional number gives 0.
    const Case cases[] = {
        {R"({"required": "false", "value": "12abc"})", false, 12},
        {R"({"required": "0", "value": "  7"})", false, 7},
        {R"({"required": false, "value": "abc"})", false, 0},
        {R"({"required": 0, "value": 3})", false, 3},
        {R"({"required": "true", "value": 2.5})", true, 0},
        {R"({"required": "FALSE", "value": "-4"})", true, -4},
        {R"({"required": "", "value": "99999999999999999999"})", true, std::numeric_limits<qint64>::max()},
        {R"({"required": true})", true, 0},
        {R"({"required": 1})", true, 0},
        {R"({})", false, 0},
    };
    for (const auto &c : cases) {
        const AppOptionalFields rule{obj(c.json)};
        EXPECT_EQ(rule.required, c.required) << c.json;
        EXPECT_EQ(rule.value, c.value) << c.json;
    }
}

TEST(Caption, TextsOnly)
{
    const Caption numeric{obj(R"({"image_url": 5, "caption_data": "c"})")};
    EXPECT_EQ(numeric.image_url, QString());
    EXPECT_EQ(numeric.caption_data, QString("c"));
    const Caption numberCaption{obj(R"({"image_url": 5})")};
    EXPECT_EQ(numberCaption.caption_data, QString());
}
