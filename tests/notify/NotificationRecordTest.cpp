/*
 * Pins down how a notification record is read from push JSON, archived and restored, completed
 * from a chat alert and turned into the banner's detail line. Most cases concern values that are
 * missing or of the wrong type, where the outcome depends on the field: -1, 0, an empty text or
 * list, or no value. Code that reads these fields has to tell those outcomes apart.
 */
#include "notify/NotificationDataObject.h"
#include "notify/PushBanner.h"

#include "support/TestEnvironment.h"

#include "kit/core/KeyedArchiver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace drovel;

namespace {
NotificationDataObject read(const char *json)
{
    // JSON that does not parse gives an empty object here, so a typing mistake in a test's text
    // shows up as a record full of defaults, not as an error.
    return NotificationDataObject(QJsonDocument::fromJson(json).object());
}
} // namespace

TEST(NotificationRecord, ReadsTextsAndNumbersTolerantly)
{
    // Digits in a text count as a number, so "15" becomes 15. A job_id that does not read is left
    // without a value, while a missing job_type becomes -1.
    const auto n = read(R"({"flag": "15", "job_id": "abc"})");
    EXPECT_EQ(n.flag, 15);
    EXPECT_FALSE(n.job_id);
    EXPECT_EQ(n.message, QString());
    EXPECT_EQ(n.cust_name, QString());
    EXPECT_EQ(n.timer, QStringLiteral("-1"));
    EXPECT_EQ(n.job_type, -1);
    EXPECT_EQ(n.accept_button, -1);
    EXPECT_FALSE(n.isAvailable);
    EXPECT_EQ(n.isTaxi, 0);
    EXPECT_EQ(n.incomplete_data, 0);
    EXPECT_TRUE(n.jobs && n.jobs->isEmpty());
    EXPECT_FALSE(n.thumbImageUrl);

    // The timer is kept as text: the number 30 becomes "30", and a lone "-" counts as missing and
    // gives "-1".
    const struct {
        const char *json;
        std::optional<QString> timer;
    } timers[] = {{R"({"timer": "-"})", "-1"}, {R"({"timer": 30})", "30"}, {R"({"timer": "45"})", "45"}};
    for (const auto &t : timers)
        EXPECT_EQ(read(t.json).timer, t.timer) << t.json;

    // The JSON key "vertical" fills isTaxi, while the field named vertical stays 0.
    const auto taxi = read(R"({"vertical": 1, "is_available": "1", "accept_button": 2.5, "flag": "x"})");
    EXPECT_EQ(taxi.isTaxi, 1);
    EXPECT_EQ(taxi.vertical, 0);
    EXPECT_EQ(taxi.isAvailable, 1);
    EXPECT_EQ(taxi.accept_button, -1) << "a fraction is no integer";
    EXPECT_EQ(taxi.flag, -1) << "a text that does not read";
    // A value that does not read leaves isTaxi empty, unlike a missing key, which gives 0.
    EXPECT_FALSE(read(R"({"vertical": "x"})").isTaxi);

    EXPECT_EQ(read(R"({"chat_transaction_id": 12345})").chat_transaction_id, QStringLiteral("12345"));
    EXPECT_EQ(read(R"({"from_drovel": 1})").from_drovel, QStringLiteral("1"));
    EXPECT_EQ(read(R"({"job_ids": [5, 7]})").jobIds, (QList<qint64>{5, 7}));
    EXPECT_TRUE(read(R"({"job_ids": "5"})").jobIds.isEmpty());
    EXPECT_EQ(read(R"({"jobs": [{"job_id": 1}, {"job_id": 2}]})").jobs->size(), 2);

    // A thumbnail address of spaces only counts as none, yet the attributes around it are kept.
    const auto blank = read(R"({"custom_attributes": {"image": {"thumbnail_url": "  "}}})");
    EXPECT_FALSE(blank.customeArrtibutes.isEmpty());
    EXPECT_FALSE(blank.thumbImageUrl);
    EXPECT_FALSE(read(R"({"custom_attributes": {"image": "x"}})").thumbImageUrl);
    EXPECT_EQ(read(R"({"custom_attributes": {"image": {"thumbnail_url": "http://t/1.png"}}})").thumbImageUrl,
              QStringLiteral("http://t/1.png"));
}

TEST(NotificationRecord, ArchiveRoundTripAndItsOneRequirement)
{
    auto n = read(R"({"flag": 2, "job_id": 42, "message": "Hi", "timer": 30, "channel_id": "9",
                      "chat_transaction_id": "tx", "job_ids": [3], "jobs": [{"job_id": 42}],
                      "admin_action_message": "ok", "is_available": 1, "vertical": 1,
                      "custom_attributes": {"image": {"thumbnail_url": "u"}}})");
    const auto back = NotificationDataObject::fromArchive(n.archived());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->flag, 2);
    EXPECT_EQ(back->job_id, 42);
    EXPECT_EQ(back->message, QStringLiteral("Hi"));
    EXPECT_EQ(back->timer, QStringLiteral("30"));
    EXPECT_EQ(back->channelId, 9);
    EXPECT_EQ(back->chat_transaction_id, QStringLiteral("tx"));
    EXPECT_EQ(back->jobIds, QList<qint64>{3});
    EXPECT_EQ(back->jobs->size(), 1);
    EXPECT_EQ(back->isAvailable, 1);
    EXPECT_EQ(back->isTaxi, 1);
    EXPECT_EQ(back->thumbImageUrl, QStringLiteral("u"));
    // The source JSON is not part of the archive, so a restored record has only its decoded fields
    // and cannot be read anew from it.
    EXPECT_TRUE(back->jsonObject.isEmpty());
    EXPECT_EQ(back->vertical, 0);

    n.job_id.reset();
    EXPECT_FALSE(NotificationDataObject::fromArchive(n.archived())->job_id) << "no key, no value (not -1)";
    EXPECT_FALSE(NotificationDataObject::fromArchive(QByteArray("not an archive")));
}

TEST(NotificationRecord, ArchivedNumbersOutsideTheIntegerRangeAreDropped)
{
    // Built by hand because the record's own fields are integers and could not produce these
    // doubles. Converting NaN or an out-of-range double to an integer is undefined in C++, so the
    // range has to be checked before the conversion.
    kit::KeyedArchiver a;
    a.encode("admin_action_message", QStringLiteral("ok"));
    a.encode("job_id", 1e300);
    a.encode("flag", std::nan(""));
    a.encode("accept_button", -1e300);
    a.encode("channelId", 42.0);
    a.encode("battery_usage", -9223372036854775808.0);
    a.encode("isTaxi", 9223372036854775808.0);
    // A list loses only the entries that do not fit: of the three, the 3 remains.
    a.encodeJson("jobIds", QJsonArray{1e300, 3, -1e300});
    const auto back = NotificationDataObject::fromArchive(a.encodedData());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->job_id);
    EXPECT_FALSE(back->flag);
    EXPECT_FALSE(back->accept_button);
    EXPECT_FALSE(back->isTaxi) << "2^63 is one past the top";
    EXPECT_EQ(back->channelId, 42);
    // -2^63 is exactly the smallest qint64 and has an exact double, so the lower bound is
    // included, while the upper bound 2^63 is not.
    EXPECT_EQ(back->battery_usage, std::numeric_limits<qint64>::min());
    EXPECT_EQ(back->jobIds, QList<qint64>{3});
}

TEST(NotificationRecord, ChatPushesAreCompletedFromTheAlert)
{
    auto chat = read(R"({"aps": {"alert": {"title": "Ann", "body": "On my way", "channel_id": "77",
                                           "chat_transaction_id": 5}}})");
    // Also converts types on the way: the channel id "77" becomes a number and the transaction id
    // 5 a text.
    chat.completeFromChatAlert();
    EXPECT_EQ(chat.murmoTitle, QStringLiteral("Ann"));
    EXPECT_EQ(chat.murmoBody, QStringLiteral("On my way"));
    EXPECT_EQ(chat.channelId, 77);
    EXPECT_EQ(chat.chat_transaction_id, QStringLiteral("5"));
    // An alert may be a bare text instead of an object. It then becomes the body, and the title
    // falls back to the app's name.
    auto plain = read(R"({"aps": {"alert": "Hello"}})");
    plain.completeFromChatAlert();
    EXPECT_EQ(plain.murmoTitle, QStringLiteral("DROVEL AGENT"));
    EXPECT_EQ(plain.murmoBody, QStringLiteral("Hello"));
}

TEST(PushBannerText, DetailLineByTaskKind)
{
    // Kind 0 shows the start time and "from" before the name, kind 1 the end time, kind 2 both
    // times with a dash between. Another kind such as 5 has no time or label, so its line begins
    // with the separator. Kind 2 without times leaves just " - ", whereas a record without a kind
    // gives an empty line.
    const struct {
        const char *json;
        const char *line;
    } cases[] = {
        {R"({"job_type": 0, "start_time": "2021-03-04 09:05:00", "job_id": 123, "cust_name": "Ann"})",
         "09:05, 04 Mar Pickup - 123 from Ann"},
        {R"({"job_type": 2, "start_time": "2021-03-04 09:05:00", "end_time": "2021-03-04 10:00:00"})",
         "09:05, 04 Mar - 10:00, 04 Mar"},
        {R"({"job_type": 1, "end_time": "2021-03-04 10:00:00", "job_id": 9})", "10:00, 04 Mar Delivery - 9"},
        {R"({"job_type": 5, "job_id": 42, "cust_name": "Ann"})", " - 42 Ann"},
        {R"({"job_type": 2})", " - "},
        {R"({})", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PushBanner::detailLine(read(c.json)), QString::fromUtf8(c.line)) << c.json;
}
