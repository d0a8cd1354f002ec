/*
 * Builds tables from JSON heads and bodies and checks what is derived from them: titles, types,
 * status column, one value list per row, and the verdict on required columns. The literals go
 * through tableFrom, and most share the three columns of kColumns. The closing tests take a table
 * from the delivery fixture, pass one through the archive and back, and change a copy to show that
 * the source does not follow.
 */
#include "ModelFixtures.h"

#include "kit/core/KeyedArchiver.h"
#include "model/ArchiveSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
TaskTableData tableFrom(const QByteArray &json)
{
    return TaskTableData(QJsonDocument::fromJson(json).object());
}

// A fragment without its outer braces, so that each test can add a body and close the object
// itself. The status column sits between two others, so taking it out of the rows has to shift the
// cell after it.
const QByteArray kColumns = R"("head": [{"type": "text", "display_name": "A"}, {"type": "status", "display_name": "S"},
                                         {"type": "dropdown", "display_name": "B", "dropdown": ["x", "y"]}])";
} // namespace

TEST(TaskTableData, EmptyTable)
{
    // Braces are needed: with parentheses this line would declare a function.
    const TaskTableData t{QJsonObject()};
    EXPECT_TRUE(t.head.isEmpty() && t.body.isEmpty() && t.detailArray.isEmpty() && t.status.isEmpty());
    // -1 stands for no status column, since 0 would be a valid index.
    EXPECT_EQ(t.indexOfStatusType, -1);
    EXPECT_EQ(t.bodySyncStatus, 1);
    EXPECT_EQ(t.statuIndex, -1);
    EXPECT_EQ(t.isReq, 0);
}

TEST(TaskTableData, ColumnsRowsAndStatus)
{
    // The rows differ in what they lack. In the first, "a1" is taken out of its array; the second
    // has an empty array and no third cell; the third has an empty status and the number 5; the
    // fourth is no row at all.
    const auto t = tableFrom("{" + kColumns + R"(, "body": [
        [{"val": ["a1"]}, {"val": "done"}, {"val": "x"}],
        [{"val": []}, {"val": 2}],
        [{}, {"val": ""}, {"val": 5}],
        "not a row"]})");
    // The status column gets no title, but it does keep its type, so the titles and the types
    // differ in length: two against three.
    EXPECT_EQ(t.headerArray, QStringList({"A", "B"}));
    EXPECT_EQ(t.typeArray.size(), 3);
    ASSERT_EQ(t.arrDropDown.size(), 1);
    EXPECT_EQ(t.arrDropDown[0].value("head").toString(), QString("B"));
    EXPECT_EQ(t.statuIndex, 1);
    EXPECT_EQ(t.indexOfStatusType, 1);
    // One status for each body entry: the number 2 becomes "2", while the empty status and the
    // entry that is no row become "0". The sync states, time stamps and details keep the same
    // length of four.
    EXPECT_EQ(t.status, QStringList({"done", "2", "0", "0"}));
    EXPECT_EQ(t.syncStatusArray, QStringList({"1", "1", "1", "1"}));
    EXPECT_EQ(t.timeStampArray.size(), 4);
    ASSERT_EQ(t.detailArray.size(), 4);
    EXPECT_EQ(t.detailArray[0], QJsonArray({"a1", "x"}));
    // A missing cell is filled with an empty text, so each row has one value per column other than
    // the status. The empty array is kept as it is.
    EXPECT_EQ(t.detailArray[1], QJsonArray({QJsonArray(), ""}));
    EXPECT_EQ(t.detailArray[2], QJsonArray({"", 5}));
    EXPECT_EQ(t.detailArray[3], QJsonArray({"", ""}));

    const auto noRows = tableFrom("{" + kColumns + "}");
    EXPECT_EQ(noRows.statuIndex, 1);
    // Without rows the two indexes part: statuIndex comes from the columns alone, while
    // indexOfStatusType stays at -1.
    EXPECT_EQ(noRows.indexOfStatusType, -1);
    EXPECT_TRUE(noRows.detailArray.isEmpty() && noRows.status.isEmpty());

    const auto noHead = tableFrom(R"({"body": [[{"val": 1}], []], "subHead": [1]})");
    // Without columns each row still gives an entry, but an empty one, even where the row has a
    // cell.
    EXPECT_EQ(noHead.detailArray, QList<QJsonArray>({QJsonArray(), QJsonArray()}));
    EXPECT_TRUE(noHead.status.isEmpty());
    EXPECT_EQ(noHead.subHead, QJsonArray({1}));

    const auto titles = tableFrom(R"({"head": [{"type": "text", "label": "L"}, {"type": "text"}, {"label": "untyped"}, 4],
                                      "body": [[{"val": 1}, {"val": 2}, {"val": 3}]]})");
    // A column without a display_name takes its label, and one with neither gets an empty title.
    // Entries without a type add no title, yet they still take a place in the row: three cells
    // come out as four values, one for each head entry.
    EXPECT_EQ(titles.headerArray, QStringList({"L", ""}));
    EXPECT_EQ(titles.detailArray[0].size(), 4);
}

// A required column is filled only when every row that holds its cell has a value there.
TEST(TaskTableData, RequiredCheckLooksAtEveryRow)
{
    struct Case {
        const char *json;
        qint64 isReq;
    };
    // A result of 1 means that a required value is missing. No rows at all give 0, while rows
    // without a cell for the column give 1, as does a cell without a "val". A cell headed
    // "Item_Name" counts for the column "Item Name". A "required" sent as the text "1" does not
    // make the column required, so its empty value still gives 0.
    const Case cases[] = {
        {R"({"head": [{"type": "text", "display_name": "A", "required": 1}], "body": []})", 0},
        {R"({"head": [{"type": "text", "display_name": "A", "required": 1}, {"type": "text"}],
             "body": [[{"head": "A", "val": "1"}]]})", 1},
        {R"({"head": [{"type": "text", "display_name": "A", "required": 1}],
             "body": [[{"head": "A", "val": "1"}], [{"head": "A", "val": 2}]]})", 0},
        {R"({"head": [{"type": "text", "display_name": "A", "required": 1}],
             "body": [[{"head": "A", "val": ""}], [{"head": "A", "val": "2"}]]})", 1},
        {R"({"head": [{"type": "text", "display_name": "A", "required": 1}],
             "body": [[{"head": "A", "val": "1"}], [{"head": "A", "val": ""}]]})", 1},
        {R"({"head": [{"type": "text", "display_name": "A", "required": 1}],
             "body": [[{"head": "A", "val": "1"}], [{"head": "A"}], [{"head": "A", "val": "3"}]]})", 1},
        {R"({"head": [{"type": "dropdown", "display_name": "D", "required": true}],
             "body": [[{"head": "D", "val": "a,b"}]]})", 1},
        {R"({"head": [{"type": "dropdown", "display_name": "D", "required": 1}], "body": [[{"head": "D", "val": "a"}]]})",
         0},
        {R"({"head": [{"type": "text", "display_name": "Item Name", "required": 1}],
             "body": [[{"head": "Item_Name", "val": "x"}], [{"head": "Item Name", "val": "y"}]]})", 0},
        {R"({"head": [{"type": "text", "display_name": "A", "required": "1"}], "body": [[{"head": "A", "val": ""}]]})",
         0},
        // Of two required columns the first one's gap is not hidden by the second being filled.
        {R"({"head": [{"type": "text", "display_name": "A", "required": 1}, {"type": "text", "display_name": "B", "required": 1}],
             "body": [[{"head": "A", "val": ""}, {"head": "B", "val": "b"}]]})", 1},
        {R"({"head": [{"type": "text", "display_name": "A", "required": 1}],
             "body": [[{"head": "Other", "val": "x"}]]})", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tableFrom(c.json).isReq, c.isReq) << c.json;
}

TEST(TaskTableData, DeliveryFixtureTable)
{
    const auto t = test::fixtureTask("delivery");
    const auto table = test::fieldNamed(*t, "Line_Items")->taskTableData;
    EXPECT_EQ(table->headerArray, QStringList({"Item Name", "Condition", "Qty"}));
    // The same conversions as in the literals: a numeric status becomes the text "2".
    EXPECT_EQ(table->status, QStringList({"done", "2", "0"}));
    EXPECT_EQ(table->detailArray[0], QJsonArray({"Chair", "Good", 4}));
    EXPECT_EQ(table->isReq, 1); // the second row's item name is empty
    EXPECT_EQ(table->subHead.size(), 1);
}

TEST(TaskTableData, ArchiveAndCopy)
{
    auto source = std::make_shared<TaskTableData>(tableFrom("{" + kColumns + R"(, "body": [[{"val": "a"}, {"val": "s"}, {"val": "x"}]]})"));
    // These values are set by hand to differ from what reading the JSON gives, such as 0 in place
    // of a sync status of 1. Finding them again after the round trip shows that they were stored
    // and not derived anew.
    source->bodySyncStatus = 0;
    source->bodySyncTimeStamp = "2024-05-01 10:00:00";
    source->isReq = 1;
    source->indexOfStatusType.reset();

    const auto back = TaskTableData(kit::KeyedUnarchiver(archive::record(*source).toMap()));
    EXPECT_EQ(back.head, source->head);
    EXPECT_EQ(back.body, source->body);
    EXPECT_EQ(back.detailArray, source->detailArray);
    EXPECT_EQ(back.arrDropDown, source->arrDropDown);
    EXPECT_EQ(back.status, source->status);
    EXPECT_EQ(back.timeStampArray, source->timeStampArray);
    EXPECT_EQ(back.bodySyncStatus, 0);
    EXPECT_EQ(back.bodySyncTimeStamp, source->bodySyncTimeStamp);
    EXPECT_EQ(back.isReq, 1);
    // The absent index has to stay absent: this table has a status column and a row, so working it
    // out again would give 1.
    EXPECT_FALSE(back.indexOfStatusType);
    EXPECT_EQ(back.statuIndex, 1); // not archived, but the columns tell it

    const TaskTableData fromEmpty{kit::KeyedUnarchiver(QCborMap())};
    EXPECT_FALSE(fromEmpty.isReq);
    // An empty archive does not get the sync status of 1 that an empty JSON table starts with.
    EXPECT_FALSE(fromEmpty.bodySyncStatus);

    // The copy owns its lists and keeps the verdict on required values.
    const auto copy = source->copy();
    // The changes reach lists, a value inside a nested array and the body, so storage shared at
    // one of these levels would show in the source below.
    copy->headerArray << "C";
    copy->detailArray[0][0] = "changed";
    copy->body = QJsonArray();
    copy->status[0] = "new";
    EXPECT_EQ(source->headerArray.size(), 2);
    EXPECT_EQ(source->detailArray[0][0], QJsonValue("a"));
    EXPECT_EQ(source->body.size(), 1);
    EXPECT_EQ(source->status[0], QString("s"));
    // The verdict was set to 1 by hand above, so finding it here shows that it is carried over.
    EXPECT_EQ(copy->isReq, 1);
    EXPECT_EQ(copy->statuIndex, 1);
}
