// A reply read in parts (its head, then its "data" items one at a time) against QJsonDocument
// reading the same bytes whole: whatever the parts take reads the same, and what they cannot take
// they leave to the whole reading rather than answer differently.
#include "util/JsonView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace drovel;

namespace {
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

struct Read {
    bool split = false;
    bool itemsRead = false;
    QJsonObject head;
    QJsonArray items;
};

Read readInParts(const QByteArray &bytes)
{
    Read out;
    json::ReplyParts parts(bytes);
    out.split = parts.isSplit();
    out.head = parts.head().toJsonObject();
    out.itemsRead = parts.readItems([&out](const json::View &item) { out.items.append(item.toJsonValue()); });
    return out;
}

// The bytes as given (a copy with no room after it), and with room after them holding what would
// close the text if it were read.
QList<QByteArray> bothLayouts(const QByteArray &input)
{
    QByteArray roomy;
    roomy.reserve(input.size() + 128);
    roomy.append(input);
    roomy.append(QByteArray(R"(,"data":[1]}]"]})").repeated(8));
    roomy.truncate(input.size());
    return {QByteArray(input.constData(), input.size()), roomy};
}

// Whenever the parts are taken, they read as QJsonDocument reads the whole; a refused part means
// QJsonDocument refuses the whole, or only it reads it (the caller's whole reading then decides).
void expectAsWhole(const QByteArray &input, const Read &read)
{
    const QJsonDocument whole = QJsonDocument::fromJson(input);
    if (!read.split || !read.itemsRead) {
        EXPECT_TRUE(read.items.isEmpty() || !read.itemsRead) << input.constData();
        return;
    }
    ASSERT_TRUE(whole.isObject()) << "taken, though QJsonDocument refuses it: " << input.constData();
    QJsonObject expected = whole.object();
    const QJsonValue data = expected.value("data");
    if (data.isArray())
        expected.insert("data", QJsonArray());
    EXPECT_EQ(read.head, expected) << input.constData();
    EXPECT_EQ(read.items, data.isArray() ? data.toArray() : QJsonArray()) << input.constData();
}
} // namespace

TEST(ReplyParts, ReadAsTheWholeReplyReads)
{
    const struct {
        const char *name;
        QByteArray input;
        bool split;
        bool itemsRead;
        int items;
    } cases[] = {
        {"a plain reply", R"({"status":200,"message":"ok","data":[{"job_id":1},{"job_id":2}]})", true, true, 2},
        {"white space between every part", " {\n\"data\" :\t[ {\"a\":1} ,\r\n2 , \"x\" ] , \"status\" : 200 }\n ", true, true, 3},
        {"members after the items", R"({"data":[1,2],"status":501,"message":"gone"})", true, true, 2},
        {"no items", R"({"status":200,"data":[]})", true, true, 0},
        {"an empty object", "{}", true, true, 0},
        {"data twice: the last list's items", R"({"data":[1,2,3],"status":200,"data":[4]})", true, true, 1},
        {"data twice: a list then an object", R"({"data":[1,2],"data":{"job_id":3}})", true, true, 0},
        {"data twice: an object then a list", R"({"data":{"job_id":3},"data":[[1]]})", true, true, 1},
        {"a key given twice in the head", R"({"status":200,"data":[1],"status":101})", true, true, 1},
        {"data below the top is no list of items", R"({"x":{"data":[1]},"data":[{"data":[2]}]})", true, true, 1},
        {"nested lists and objects", R"({"data":[[1,[2,[3]]],{"a":[{"b":[]},{}]},[],{}]})", true, true, 4},
        {"escaped texts holding closers and quotes",
         R"({"message":"a\"]}\\","data":[{"t":"x\\\"}],\"","u":"\u005d"},"]\"["]})", true, true, 2},
        {"an escaped key that spells data", R"({"d\u0061ta":[1],"status":200})", false, false, 0},
        {"items of every kind", R"({"data":[null,true,false,-1.5e3,"",{"":0},0]})", true, true, 7},
        {"a decimal zero QJsonDocument takes", R"({"amount":0.0,"data":[{"lat":0.0},[-0.0]]})", true, true, 2},
        {"digits below the smallest double in an item", R"({"data":[{"lat":1e-400}]})", true, false, 0},
        {"a number only QJsonDocument takes", R"({"data":[{"a":1.}]})", true, false, 0},
        // The whole may nest 1,024 levels: an item two levels less, alone or in a run of items.
        {"an item nested to the limit", "{\"data\":[" + nested(1022) + "]}", true, true, 1},
        {"an item nested past it", "{\"data\":[" + nested(1023) + "]}", true, false, 0},
        {"an item nested to the limit among others", "{\"data\":[1," + nested(1022) + ",2]}", true, true, 3},
        {"an item nested past it among others", "{\"data\":[1," + nested(1023) + ",2]}", true, false, 0},
        {"a list at the top", "[1,2]", false, false, 0},
        {"nothing", "", false, false, 0},
        {"a byte order mark", "\xef\xbb\xbf{\"data\":[1]}", false, false, 0},
        {"a missing comma between items", R"({"data":[{} {}]})", false, false, 0},
        {"a comma after the last item", R"({"data":[1,]})", false, false, 0},
        {"a comma after the last member", R"({"data":[1],})", false, false, 0},
        {"an item with a bad literal", R"({"data":[{"a":1},tru]})", true, false, 0},
        {"an item closed by the wrong bracket", R"({"data":[{"a":[1}]]})", true, false, 0},
        {"a stray closer between members", R"({"data":[{"a":[1}],"b":2]})", false, false, 0},
        {"an unterminated text", R"({"data":["abc]})", false, false, 0},
        {"invalid UTF-8 in an item", "{\"data\":[\"a\xff\"]}", true, false, 0},
        {"invalid UTF-8 in the head", "{\"m\":\"a\xff\",\"data\":[1]}", false, false, 0},
        {"a raw control character in an item", "{\"data\":[\"a\x01\"]}", true, false, 0},
        {"garbage after the object", R"({"data":[1]} x)", false, false, 0},
        {"a trailing NUL", QByteArray(R"({"data":[1]})") + '\0', false, false, 0},
        {"a bad head value", R"({"status":20x,"data":[1]})", false, false, 0},
    };
    for (const auto &c : cases) {
        for (const QByteArray &input : bothLayouts(c.input)) {
            const Read read = readInParts(input);
            EXPECT_EQ(read.split, c.split) << c.name;
            EXPECT_EQ(read.itemsRead, c.itemsRead) << c.name;
            if (c.itemsRead) {
                EXPECT_EQ(read.items.size(), c.items) << c.name;
            }
            expectAsWhole(input, read);
        }
    }
}

TEST(ReplyParts, EveryCutOfAReplyIsRefusedWithoutACrash)
{
    const QByteArray reply = R"({"status":200,"message":"a \"quoted\" ]} text","data":[{"job_id":1,"tags":["x","y"],)"
                             R"("fields":{"custom_field":[{"label":"n","data":12.5}]}},[[]],"t\\"],"extra":{"k":[1,{}]}})";
    ASSERT_TRUE(QJsonDocument::fromJson(reply).isObject());
    for (qsizetype cut = 0; cut < reply.size(); ++cut) {
        for (const QByteArray &input : bothLayouts(reply.left(cut))) {
            const Read read = readInParts(input);
            EXPECT_FALSE(read.split && read.itemsRead) << "a cut at " << cut << " was read: " << input.constData();
        }
    }
    const Read whole = readInParts(reply);
    ASSERT_TRUE(whole.split && whole.itemsRead);
    expectAsWhole(reply, whole);
}

// The items are parsed one run after another into the same buffers, so a text kept for sharing
// must not point into them: the same text in a later item is the same copy, a different one is
// its own. The long item is parsed alone, between the others.
TEST(ReplyParts, TextsAreSharedAcrossItemsWhileThePartsAreOpen)
{
    const QByteArray reply = R"({"status":"one","data":[{"a":"one"},{"a":"two","long":")" + QByteArray(100'000, 'x')
                             + R"("},{"a":"one","b":"two"},{"a":"six"}]})";
    QStringList texts;
    QString fromHead;
    {
        json::ReplyParts parts(reply);
        ASSERT_TRUE(parts.isSplit());
        fromHead = parts.head().value("status").toString();
        ASSERT_TRUE(parts.readItems([&texts](const json::View &item) {
            const json::ObjectView o = item.toObject();
            texts << o.value("a").toString();
            if (o.contains("b"))
                texts << o.value("b").toString();
        }));
    }
    ASSERT_EQ(texts, (QStringList{"one", "two", "one", "two", "six"}));
    EXPECT_EQ(texts[0].constData(), texts[2].constData());
    EXPECT_EQ(texts[1].constData(), texts[3].constData());
    EXPECT_EQ(fromHead.constData(), texts[0].constData());

    // Closed: the next reading shares nothing with it.
    json::ReplyParts next(reply);
    ASSERT_TRUE(next.isSplit());
    EXPECT_NE(next.head().value("status").toString().constData(), fromHead.constData());
}

namespace {
// The share of the bytes' whole pages from begin to end that are in memory.
double residentShare(const char *begin, const char *end)
{
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    if (to <= from)
        return 0;
    std::vector<unsigned char> pages((to - from) / page);
    if (::mincore(reinterpret_cast<void *>(from), to - from, pages.data()) != 0)
        return -1;
    return double(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) / double(pages.size());
}

// Some 8 MB of items, the last one as given.
QByteArray largeReply(const QByteArray &last)
{
    QByteArray reply = R"({"status":200,"data":[)";
    reply.reserve((8 << 20) + 1024);
    for (int i = 0; reply.size() < 8 << 20; ++i)
        reply += R"({"job_id":)" + QByteArray::number(i) + R"(,"address":")" + QByteArray(200, 'a' + i % 26) + R"("},)";
    return reply + last + "]}";
}
} // namespace

// Bytes handed over in a mapping go back to the system behind the reading, while it reads: only
// once every item is known to read, and so only once. A QByteArray's never go, even one its holder
// lets go of: its pages are malloc's, shared with whatever else lies around it.
TEST(ReplyParts, MappedBytesGoAsTheItemsAreRead)
{
    const QByteArray plainLast = R"({"job_id":-1})";
    // A number past 64 bits: the parts refuse it, QJsonDocument reads it.
    const QByteArray oddLast = R"({"job_id":123456789012345678901234567890})";
    const struct {
        const char *name;
        QByteArray last;
        bool mapped;
        bool itemsRead;
        bool givenBack;
    } cases[] = {
        {"mapped", plainLast, true, true, true},
        {"a QByteArray held alone", plainLast, false, true, false},
        {"mapped, an item only QJsonDocument reads last", oddLast, true, false, false},
    };
    for (const auto &c : cases) {
        QByteArray reply = largeReply(c.last);
        const QByteArray pristine(reply.constData(), reply.size());
        MappedBytes mapping = c.mapped ? MappedBytes::copyOf(reply.constData(), size_t(reply.size())) : MappedBytes();
        if (c.mapped)
            reply = QByteArray();
        const char *begin = c.mapped ? mapping.data() : reply.constData();
        const char *end = begin + pristine.size();
        std::optional<json::ReplyParts> handed;
        std::optional<json::ReplyParts> lent;
        json::ReplyParts &parts = c.mapped ? handed.emplace(std::move(mapping)) : lent.emplace(std::move(reply));
        ASSERT_TRUE(parts.isSplit()) << c.name;
        const qsizetype count = parts.itemCount();
        qsizetype read = 0;
        double firstQuarterHalfWay = -1;
        const bool itemsRead = parts.readItems([&](const json::View &item) {
            if (++read == count / 2)
                firstQuarterHalfWay = residentShare(begin, begin + (end - begin) / 4);
            EXPECT_EQ(item.toObject().value("job_id").toDouble(), read < count ? double(read - 1) : -1.0) << c.name;
        });
        EXPECT_EQ(itemsRead, c.itemsRead) << c.name;
        if (c.givenBack) {
            EXPECT_LT(firstQuarterHalfWay, 0.05) << c.name << ": the read part is still in memory half way";
            EXPECT_LT(residentShare(begin, end), 0.2) << c.name;
            EXPECT_FALSE(parts.takeBytes()) << c.name;
            EXPECT_FALSE(parts.readItems([](const json::View &) {})) << c.name << ": read again";
            continue;
        }
        EXPECT_GT(residentShare(begin, end), 0.95) << c.name;
        EXPECT_TRUE(parts.takeBytes() == pristine) << c.name << ": not whole for the reading that decides";
    }
}
