// The task reader in place against the reading through QJsonDocument: the same records for every
// fixture, its variants, and the odd input where the two parsers part ways.
#include "ModelFixtures.h"

#include "support/ConsoleCapture.h"
#include "support/InPlaceReading.h"

#include <gtest/gtest.h>

using namespace drovel;
using namespace drovel::test;

namespace {
// The reference the reader in place is held to. Items that are no objects are dropped here, and a
// reply that does not parse, or has no "data" array, gives an empty list.
QList<TaskPtr> throughQJsonDocument(const QByteArray &reply)
{
    QList<TaskPtr> tasks;
    for (const auto &t : QJsonDocument::fromJson(reply).object().value(QStringLiteral("data")).toArray())
        if (t.isObject())
            tasks << TasksAssignedToDate::initWithJSON(t.toObject());
    return tasks;
}

// A task's bytes as the one task of a reply, every byte of them kept.
QByteArray replyOf(const QByteArray &task)
{
    // Joined as raw bytes because building the reply from QJsonObject would lose the oddities
    // under test, such as duplicate keys or a number written as "1.".
    return QByteArray(R"({"status":200,"data":[)") + task + "]}";
}

// One task with the value's bytes under "fields" > "custom_field" > a field's "data", and under
// "job_id" and "customer_email" of the task.
QByteArray replyWith(const QByteArray &value)
{
    // The same bytes land where an integer, a text and a custom field's data are read, so one odd
    // value goes through three readings at different depths.
    return replyOf(R"({"job_id":)" + value + R"(,"customer_email":)" + value
                   + R"(,"fields":{"custom_field":[{"label":"n","data_type":"Number","data":)" + value + "}]}}");
}

// nested(2) gives "[[]]". In replyWith() the deepest copy sits inside six open brackets, so 1018
// more make 1024 levels, the most QJsonDocument takes, and 1019 make one too many.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}
} // namespace

TEST(InPlaceReading, TasksComeOutAsThroughQJsonDocument)
{
    const ConsoleCapture quiet; // the variants' odd values make the request forms complain
    SeedVariants variants(20240501);
    int compared = 0;
    for (const auto &[name, bytes] : seedFiles(QStringLiteral(DROVEL_FIXTURES_DIR "/tasks"))) {
        // A fixture without "data" at its top is a lone task and is wrapped, so that both readers
        // are given a whole reply.
        const QByteArray seed = QJsonDocument::fromJson(bytes).object().contains(QStringLiteral("data")) ? bytes
                                                                                                            : replyOf(bytes);
        for (int profile = 0; profile < 2; ++profile) {
            // A held profile changes how times show and whether ratings are read.
            std::optional<ProfileHeld> held;
            // Held for one pass only: the destructor clears the settings source, so the first pass
            // over the next fixture runs without a profile again.
            if (profile)
                held.emplace(QStringLiteral("HH:mm"), 1);
            // The lists hold pointers to separately built tasks, which would never compare equal
            // themselves, so their record forms are compared. The untouched seed goes first, to
            // tell a plain disagreement from one that needs a variant.
            ASSERT_EQ(recordForms(TasksAssignedToDate::listFromReply(seed)), recordForms(throughQJsonDocument(seed)))
                << qPrintable(name);
            for (int i = 0; i < 150; ++i, ++compared) {
                const QByteArray variant = variants.next(seed);
                ASSERT_EQ(recordForms(TasksAssignedToDate::listFromReply(variant)),
                          recordForms(throughQJsonDocument(variant)))
                    << qPrintable(name) << " variant " << i << ": " << variant.left(400).toStdString();
            }
        }
    }
    // Without this a missing or empty fixture folder would pass, as the loops would not run. Each
    // fixture adds 2 x 150 = 300 comparisons, so at least four are needed.
    EXPECT_GT(compared, 1000);
}

TEST(InPlaceReading, OddInputReadsAsQJsonDocumentReadsIt)
{
    const QByteArray task = replyOf(R"({"job_id":7,"customer_email":"a@b.c"})");
    struct Case {
        const char *name;
        QByteArray reply;
        qsizetype tasks; // what QJsonDocument makes of it
    } cases[] = {
        {"duplicate keys: the last wins", replyOf(R"({"job_id":1,"customer_email":"x","job_id":2,"fields":{"custom_field":[)"
                                                  R"({"label":"a","data_type":"Text","label":"b"}],"custom_field":[]}})"),
         1},
        {"a whole number past 2^53", replyWith("9007199254740993"), 1},
        {"past 2^63", replyWith("18446744073709551615"), 1},
        {"past 2^64", replyWith("18446744073709551616"), 1},
        {"below -2^63", replyWith("-9223372036854775809"), 1},
        {"a negative zero", replyWith("-0.0"), 1},
        {"a whole decimal", replyWith("12.0"), 1},
        {"the smallest double", replyWith("4.9e-324"), 1},
        {"digits below the smallest double", replyWith("1e-400"), 0},
        {"a decimal zero", replyWith("0.0"), 1},
        {"past the largest double", replyWith("2e308"), 0},
        {"a number QJsonDocument alone takes", replyWith("1."), 1},
        {"invalid UTF-8", replyWith("\"a\xff\""), 0},
        {"an encoded surrogate", replyWith("\"\xed\xa0\x80\""), 0},
        {"an overlong encoding", replyWith("\"\xc0\xaf\""), 0},
        {"a lone surrogate escape", replyWith(R"("\ud800x")"), 1},
        {"a surrogate pair", replyWith(R"("\ud83d\ude00")"), 1},
        {"a NUL escape", replyWith(R"("a\u0000b")"), 1},
        {"a raw control character", replyWith("\"a\tb\x01\""), 1},
        {"nested to the limit", replyWith(nested(1018)), 1},
        {"nested past it", replyWith(nested(1019)), 0},
        {"a trailing NUL", task + QByteArray(1, '\0'), 0},
        {"a byte order mark", "\xef\xbb\xbf" + task, 1},
        {"trailing white space", task + " \r\n\t", 1},
        {"trailing garbage", task + "x", 0},
        {"a list at the top", "[" + task + "]", 0},
        {"a number at the top", "1", 0},
        {"nothing", "", 0},
    };
    // The first check pins what QJsonDocument itself does, so a change there shows up apart from a
    // disagreement between the readers. A count of 0 means one bad value costs the whole reply,
    // not just its own field.
    for (const Case &c : cases) {
        const QList<TaskPtr> qt = throughQJsonDocument(c.reply);
        EXPECT_EQ(qt.size(), c.tasks) << c.name;
        EXPECT_EQ(recordForms(TasksAssignedToDate::listFromReply(c.reply)), recordForms(qt)) << c.name;
    }
    // The values themselves, read in place.
    const auto read = [](const QByteArray &reply) { return TasksAssignedToDate::listFromReply(reply).value(0); };
    // read() gives a null pointer when the list is empty, so it may only be used on replies known
    // to yield a task.
    EXPECT_EQ(read(cases[0].reply)->jobId, 2);
    EXPECT_EQ(read(cases[0].reply)->customFieldArray->size(), 0) << "the second list stands";
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one,
    // 9007199254740992.
    EXPECT_EQ(read(replyWith("9007199254740993"))->jobId, 9007199254740992LL) << "rounded to a double, as Qt reads";
    EXPECT_EQ(read(replyWith(R"("\ud83d\ude00")"))->customerEmail, QString::fromUtf8("\xf0\x9f\x98\x80"));
    // The length is passed because a view made from the literal alone would end at the NUL and
    // hold only "a".
    EXPECT_EQ(read(replyWith(R"("a\u0000b")"))->customerEmail, QStringView(u"a\0b", 3).toString());
    // Comparing the strings would not be enough: QString counts a null and an empty string as
    // equal, so isNull() is asked of both.
    const QString empty = *read(replyWith(R"("")"))->customerEmail;
    EXPECT_EQ(empty.isNull(), throughQJsonDocument(replyWith(R"("")")).value(0)->customerEmail->isNull());
}

// The items of "data" keep their places, an item that is no task marked as none, whichever way the
// bytes are read: in parts, whole (a key written with an escape), or by QJsonDocument alone.
TEST(InPlaceReading, ItemsOfTheListKeepTheirPlaces)
{
    using Ids = QList<std::optional<qint64>>;
    // A missing list and an empty one are different answers: "data":[] gives a list without items,
    // while a reply with no "data", or with a "data" that is no array, gives nullopt. With
    // duplicate keys the last one decides, even when an array came before it.
    const struct {
        QByteArray reply;
        std::optional<Ids> items;
    } cases[] = {
        {R"({"status":200,"data":[{"job_id":1},3,{"job_id":2},null]})", Ids{1, std::nullopt, 2, std::nullopt}},
        {R"({"d\u0061ta":[{"job_id":1},"x"]})", Ids{1, std::nullopt}},
        {R"({"data":[{"job_id":1.},[]]})", Ids{1, std::nullopt}},
        {R"({"data":[]})", Ids{}},
        {R"({"data":[{"job_id":1}],"data":{"job_id":2}})", std::nullopt},
        {R"({"data":{"job_id":1}})", std::nullopt},
        {R"({"status":200})", std::nullopt},
        {"[]", std::nullopt},
    };
    // A task without a job id would look the same as an empty place here, so each task in the
    // cases carries one.
    const auto idsOf = [](const std::optional<QList<TaskPtr>> &items) {
        std::optional<Ids> ids;
        if (items) {
            ids.emplace();
            for (const TaskPtr &t : *items)
                *ids << (t ? t->jobId : std::nullopt);
        }
        return ids;
    };
    for (const auto &c : cases) {
        // These bytes are still shared with the table, while the second call passes a fresh copy
        // that has no other owner. Both must give the same items.
        const std::optional<QList<TaskPtr>> items = TasksAssignedToDate::itemsFromReply(c.reply);
        EXPECT_EQ(idsOf(items), c.items) << c.reply.toStdString();
        // Handed over, held alone.
        EXPECT_EQ(idsOf(TasksAssignedToDate::itemsFromReply(QByteArray(c.reply.constData(), c.reply.size()))), c.items)
            << c.reply.toStdString();
        // listFromReply() must equal these items with the empty places taken out, and an absent
        // list counts as an empty one.
        QList<TaskPtr> tasks = items.value_or(QList<TaskPtr>());
        tasks.removeAll(TaskPtr());
        EXPECT_EQ(recordForms(TasksAssignedToDate::listFromReply(c.reply)), recordForms(tasks)) << c.reply.toStdString();
    }
}
