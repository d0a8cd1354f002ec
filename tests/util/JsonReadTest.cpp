/*
 * Checks two ways of reading JSON. The first part runs the key readers over one shared object and
 * records, for each kind of value, whether a reader converts it, replaces it or reports nothing.
 * The second part opens documents directly on bytes and compares them with a separate copy, then
 * checks when repeated texts share memory. That sharing belongs to an open document, so the scopes
 * and the order of reads in the last test matter.
 */
#include "util/JsonRead.h"
#include "util/JsonView.h"

#include <gtest/gtest.h>
#include <thread>

using namespace drovel;

namespace {
// One object holding every kind of value the platform sends, read key by key.
const QJsonObject reply{
    {"text", "abc"},      {"blank", " \n\t"},     {"empty", ""},         {"digits", "42"},
    {"signed", "-7"},     {"plus", "+7"},         {"spaced", " 42"},     {"fractionText", "2.5"},
    {"int", 12},          {"fraction", 2.5},      {"negFraction", -2.5}, {"huge", 1e300},
    {"true", true},       {"false", false},       {"null", QJsonValue::Null},
    {"list", QJsonArray{1}}, {"object", QJsonObject{{"a", 1}}}, {"overflow", "99999999999999999999"},
    {"exponent", "1e3"},  {"trailing", "2.5 "},
};
} // namespace

TEST(JsonRead, TextReaders)
{
    // An empty optional means the key is missing or holds a kind the reader does not take, which
    // differs from a present but empty text. Clearing turns whitespace into an empty text and
    // still reports a value. The third reader also accepts numbers, 12 as the text 12, but not
    // booleans.
    const struct {
        const char *key;
        std::optional<QString> text, blankCleared, textOrNumber;
    } cases[] = {
        {"text", "abc", "abc", "abc"},
        {"blank", " \n\t", "", " \n\t"},
        {"empty", "", "", ""},
        {"int", std::nullopt, std::nullopt, "12"},
        {"fraction", std::nullopt, std::nullopt, "2.5"},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"list", std::nullopt, std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(json::text(reply, c.key), c.text) << c.key;
        EXPECT_EQ(json::textBlankCleared(reply, c.key), c.blankCleared) << c.key;
        EXPECT_EQ(json::textOrNumberAsText(reply, c.key), c.textOrNumber) << c.key;
    }
}

TEST(JsonRead, NumberReaders)
{
    // The readers differ in what they do with doubtful input. The first takes just JSON numbers
    // without a fraction. The second cuts toward zero, so -2.5 gives -2, and turns unreadable text
    // into 0. The third reports nothing in both situations, which lets a caller tell a real 0 from
    // bad text. The last reads fractions and exponents, 1e3 as 1000, but refuses surrounding
    // spaces.
    const struct {
        const char *key;
        std::optional<qint64> whole, numberOrText, kept;
        std::optional<double> decimal;
    } cases[] = {
        {"int", 12, 12, 12, 12.0},
        {"fraction", std::nullopt, 2, std::nullopt, 2.5},
        {"negFraction", std::nullopt, -2, std::nullopt, -2.5},
        {"digits", std::nullopt, 42, 42, 42.0},
        {"signed", std::nullopt, -7, -7, -7.0},
        {"plus", std::nullopt, 7, 7, 7.0},
        {"spaced", std::nullopt, 0, std::nullopt, std::nullopt},
        {"fractionText", std::nullopt, 0, std::nullopt, 2.5},
        {"trailing", std::nullopt, 0, std::nullopt, std::nullopt},
        {"exponent", std::nullopt, 0, std::nullopt, 1000.0},
        {"text", std::nullopt, 0, std::nullopt, std::nullopt},
        {"empty", std::nullopt, 0, std::nullopt, std::nullopt},
        {"overflow", std::nullopt, 0, std::nullopt, 1e20},
        {"true", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(json::wholeNumber(reply, c.key), c.whole) << c.key;
        EXPECT_EQ(json::numberOrText(reply, c.key), c.numberOrText) << c.key;
        EXPECT_EQ(json::numberOrTextKept(reply, c.key), c.kept) << c.key;
        EXPECT_EQ(json::decimal(reply, c.key), c.decimal) << c.key;
    }
    // 1e300 lies far beyond the 64-bit range of about 9.2e18, so a plain cast would have no
    // defined result.
    EXPECT_FALSE(json::wholeNumber(reply, "huge")) << "no overflow into a wrong integer";
    EXPECT_TRUE(json::numberOrText(reply, "huge").has_value());
}

TEST(JsonRead, BooleansAndContainers)
{
    EXPECT_EQ(json::boolean(reply, "true"), true);
    EXPECT_EQ(json::boolean(reply, "false"), false);
    // A number is accepted as a boolean, and 12 counts as true.
    EXPECT_EQ(json::boolean(reply, "int"), true);
    EXPECT_FALSE(json::boolean(reply, "text"));
    EXPECT_FALSE(json::boolean(reply, "missing"));
    EXPECT_EQ(json::object(reply, "object"), QJsonObject({{"a", 1}}));
    // A value of the wrong kind gives no container at all, not an empty one.
    EXPECT_FALSE(json::object(reply, "list"));
    EXPECT_EQ(json::array(reply, "list"), QJsonArray{1});
    EXPECT_FALSE(json::array(reply, "object"));
}

TEST(JsonRead, LooselyTypedValuesAsText)
{
    // Blank text is emptied by the second reader, but text with content keeps its outer spaces.
    // Booleans become 1 and 0, while null, lists and objects become empty. The third reader called
    // below must agree with the second.
    const struct {
        QJsonValue value;
        QString any, nonBlank;
    } cases[] = {
        {QJsonValue::Undefined, "", ""},
        {"", "", ""},
        {"  ", "  ", ""},
        {" a ", " a ", " a "},
        {5, "5", "5"},
        {2.5, "2.5", "2.5"},
        {-0.125, "-0.125", "-0.125"},
        {true, "1", "1"},
        {false, "0", "0"},
        {QJsonValue::Null, "", ""},
        {QJsonArray{1}, "", ""},
        {QJsonObject{}, "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(json::stringFromAny(c.value), c.any);
        EXPECT_EQ(json::nonBlankStringFromAny(c.value), c.nonBlank);
        EXPECT_EQ(json::valueAsText(c.value), c.nonBlank);
    }
}

TEST(JsonView, BytesWithRoomAfterThemReadAsTheSameBytesCopied)
{
    // Broken inputs belong here as well as valid ones: both ways of opening must agree on failure
    // too. The others cover a repeated key, an integer too large for 64 bits, a zero byte after
    // the object and empty input.
    const QByteArray inputs[] = {
        R"({"a":1,"b":[true,null,"x"],"a":2})",
        R"({"big":123456789012345678901,"n":-0.0})",
        QByteArray(R"({"a":"b"})") + '\0',
        R"({"a":"unterminated)",
        R"({"a":[1,2)",
        R"([1,2,3])",
        "",
    };
    for (const QByteArray &input : inputs) {
        const QByteArray copied = QByteArray(input.constData(), input.size());
        // The room after the bytes holds what would close the text, which must not be read.
        QByteArray roomy;
        // Reserving first keeps the later appends in one block: the filler is 90 bytes, less than
        // the 128 set aside. Truncating then lowers the size but leaves the room and most of the
        // filler behind the end.
        roomy.reserve(input.size() + 128);
        roomy.append(input);
        roomy.append(QByteArray(R"("]}]}]}"])").repeated(10));
        roomy.truncate(input.size());
        // Without this room the second document would not exercise reading in place, and the
        // comparison would prove little.
        ASSERT_GE(roomy.data_ptr().freeSpaceAtEnd(), 64);
        const json::Document plain(copied);
        const json::Document inPlace(roomy);
        EXPECT_EQ(inPlace.isRead(), plain.isRead()) << input.constData();
        EXPECT_EQ(inPlace.root().toJsonValue(), plain.root().toJsonValue()) << input.constData();
    }
}

TEST(JsonView, TextsReadAgainShareOneCopyOnlyWhileTheirDocumentIsOpen)
{
    const QByteArray page = R"({"a":"Started","b":"Started","c":"","l":[[{"k":1}],[{"k":1}]]})";
    // Compares addresses, not characters. Both strings must still be alive, because a freed block
    // could be handed out again at the same address.
    const auto sameData = [](const QString &x, const QString &y) { return x.constData() == y.constData(); };
    QString kept;
    {
        const json::Document document(page);
        const json::ObjectView o = document.root().toObject();
        kept = o.value("a").toString();
        EXPECT_EQ(kept, "Started");
        EXPECT_TRUE(sameData(kept, o.value("b").toString()));
        EXPECT_EQ(o.value("c").toString(), QString(""));
        EXPECT_FALSE(o.value("c").toString().isNull());
        const json::ArrayView lists = o.value("l").toArray();
        const QByteArray first = (*lists.begin()).toArray().compactJson();
        // The two inner lists are equal but stand at different places, so one address for both
        // means the written JSON is shared as well.
        const QByteArray second = (*++lists.begin()).toArray().compactJson();
        EXPECT_EQ(first, R"([{"k":1}])");
        EXPECT_EQ(first.constData(), second.constData());

        // A document opened inside this one, and one on another thread, keep texts of their own.
        {
            const json::Document inner(page);
            const QString innerText = inner.root().toObject().value("a").toString();
            EXPECT_FALSE(sameData(innerText, kept));
            EXPECT_EQ(o.value("a").toString(), inner.root().toObject().value("b").toString());
        }
        // Closing the inner document must not end the sharing of the outer one, which is still
        // open.
        EXPECT_TRUE(sameData(o.value("b").toString(), kept));
        QString elsewhere;
        std::thread([&] {
            const json::Document other(page);
            elsewhere = other.root().toObject().value("a").toString();
        }).join();
        // The join has already returned, so the text written by the other thread can be read here
        // without a lock.
        EXPECT_EQ(elsewhere, kept);
        EXPECT_FALSE(sameData(elsewhere, kept));
    }
    // Closed: nothing of the table is left for the next read.
    const json::Document next(page);
    // The earlier text is still held, so its block cannot have been reused, and a different
    // address proves a new copy.
    const QString again = next.root().toObject().value("a").toString();
    EXPECT_EQ(again, kept);
    EXPECT_FALSE(sameData(again, kept));
}
