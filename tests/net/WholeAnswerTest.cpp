#include "support/TestEnvironment.h"
#include "support/RawHttpPeer.h"

#include "net/APIPaths.h"
#include "net/FileDownloads.h"
#include "net/MainThreadRequests.h"
#include "net/NSURLSession.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"

#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <atomic>

using namespace drovel;
using drovel::test::RawHttpPeer;
using drovel::test::waitUntil;

namespace {

constexpr qint64 kLimit = 16 * 1024 * 1024;

// A platform reply of about the size given: records of a task with a long, very compressible note.
QByteArray taskReply(qint64 bytes, int *records = nullptr)
{
    QByteArray body = R"({"status":200,"message":"ok","data":[)";
    int count = 0;
    for (; body.size() < bytes; ++count)
        body += (count ? "," : "") + QByteArray(R"({"job_id":)") + QByteArray::number(1000 + count)
            + R"(,"job_status":1,"job_description":")" + QByteArray(2000, 'x') + "\"}";
    if (records)
        *records = count;
    return body + "]}";
}

struct Row {
    const char *name = "";
    QByteArray answer; // as sent: head and body
    QByteArray payload; // a whole answer's body; empty for a row that must fail
    int records = 0;
    // A plain chunked body the server cut after a whole chunk: Qt may end it as if the last chunk
    // had come, and the chunks never reach the library, so only the roads that read the body as a
    // platform reply can refuse it.
    bool readersOnly = false;
};

Row failing(const char *name, QByteArray answer)
{
    Row row;
    row.name = name;
    row.answer = std::move(answer);
    return row;
}

Row whole(const char *name)
{
    Row row;
    row.name = name;
    return row;
}

QList<Row> rows()
{
    using Peer = RawHttpPeer;
    const QByteArray json = "Content-Type: application/json";
    const QByteArray gzip = "Content-Encoding: gzip";
    const auto length = [](qint64 n) { return "Content-Length: " + QByteArray::number(n); };
    QList<Row> out;

    Row plain = whole("a plain body, whole");
    plain.payload = taskReply(300 * 1024, &plain.records);
    plain.answer = Peer::head(200, {json, length(plain.payload.size())}) + plain.payload;
    out << plain;

    // Past Qt's own decompression check (10 MiB at over 40 to 1), within the library's limit.
    Row within = whole("gzip at a high ratio, within the limit");
    within.payload = taskReply(12 * 1024 * 1024, &within.records);
    const QByteArray withinCoded = Peer::gzip(within.payload);
    within.answer = Peer::head(200, {json, gzip, length(withinCoded.size())}) + withinCoded;
    out << within;

    const QByteArray over = Peer::gzip(taskReply(kLimit + 4 * 1024 * 1024));
    out << failing("gzip past the limit", Peer::head(200, {json, gzip, length(over.size())}) + over);

    const QByteArray small = Peer::gzip(taskReply(300 * 1024));
    QByteArray broken = small;
    for (qsizetype i = broken.size() / 3; i < broken.size() / 3 + 64; ++i)
        broken[i] = char(broken[i] ^ 0x5a);
    out << failing("broken gzip", Peer::head(200, {json, gzip, length(broken.size())}) + broken);

    // Chunked: only the stream's own end says the body is whole.
    const QByteArray half = small.left(small.size() / 2);
    out << failing("a body cut short",
               Peer::head(200, {json, gzip, "Transfer-Encoding: chunked"}) + QByteArray::number(half.size(), 16)
                   + "\r\n" + half + "\r\n");
    const QByteArray plainHalf = taskReply(300 * 1024).left(150 * 1024);
    Row plainCut = failing("a plain chunked body cut short",
                           Peer::head(200, {json, "Transfer-Encoding: chunked"})
                               + QByteArray::number(plainHalf.size(), 16) + "\r\n" + plainHalf + "\r\n");
    plainCut.readersOnly = true;
    out << plainCut;
    out << failing("a declared length longer than the body", Peer::head(200, {json, gzip, length(small.size())}) + half);
    out << failing("a declared length shorter than the body", Peer::head(200, {json, gzip, length(half.size())}) + small);
    out << failing("an error page cut short", Peer::head(500, {json, length(4000)}) + R"({"status":500,"message":")"
                                               + QByteArray(100, 'e'));
    return out;
}

// The platform's requests go to the raw peer.
class WholeAnswer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.isListening());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(peer.url().toString()));
        Singleton::shared().setUpOnLaunch();
        kit::UserDefaults::standard().setInteger(NSURLSession::maxReplyBytesKey, kLimit);
        kit::UserDefaults::standard().setInteger(FileDownloads::maxBytesKey, kLimit);
    }
    void TearDown() override { ServerSettings::clearLoopbackOverride(); }

    RawHttpPeer peer;
};

QStringList downloadsLeft()
{
    return QDir(kit::Paths::tmp()).entryList({QStringLiteral("download-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Every road that reads a reply takes the whole answer or fails: never a part as the whole, and a
// failed download keeps no file.
TEST_F(WholeAnswer, EveryRoadTakesTheWholeAnswerOrFails)
{
    for (const Row &row : rows()) {
        peer.answerWith(row.answer);
        const bool whole = !row.payload.isEmpty();
        SCOPED_TRACE(row.name);

        if (!row.readersOnly) {
            SCOPED_TRACE("data task");
            std::atomic<bool> done = false;
            DataTaskResult result;
            URLRequest request;
            request.url = peer.url(QStringLiteral("/data"));
            NSURLSession::shared().dataTask(request, [&](const DataTaskResult &r) {
                result = r;
                done = true;
            });
            ASSERT_TRUE(waitUntil([&] { return done.load(); }, 30000));
            if (whole) {
                EXPECT_FALSE(result.error) << result.error.value_or(QString()).toStdString();
                EXPECT_TRUE(result.data && *result.data == row.payload) << (result.data ? result.data->size() : -1);
            } else {
                EXPECT_TRUE(result.error);
                EXPECT_FALSE(result.data) << result.data->size() << " bytes taken";
            }
        }
        {
            SCOPED_TRACE("body request");
            int calls = 0;
            bool success = false;
            QByteArray body;
            sendBodyRequest(api::viewTasksForDate, QJsonObject{{"access_token", "token"}}, QStringLiteral("POST"),
                            [&](bool ok, const QJsonObject &, const QByteArray &b) {
                                ++calls;
                                success = ok;
                                body = b;
                            });
            ASSERT_TRUE(waitUntil([&] { return calls > 0; }, 30000));
            EXPECT_EQ(success, whole);
            EXPECT_EQ(body.size(), whole ? row.payload.size() : 0);
            EXPECT_TRUE(body == (whole ? row.payload : QByteArray()));
        }
        {
            SCOPED_TRACE("task list");
            int calls = 0;
            bool success = false;
            qsizetype records = -1;
            sendTasksRequest(api::viewTaskViaId, QJsonObject{{"access_token", "token"}}, QStringLiteral("POST"),
                             [&](bool ok, const QJsonObject &, const std::optional<QList<TaskPtr>> &tasks) {
                                 ++calls;
                                 success = ok;
                                 records = tasks ? tasks->size() : -1;
                             });
            ASSERT_TRUE(waitUntil([&] { return calls > 0; }, 30000));
            EXPECT_EQ(success, whole);
            EXPECT_EQ(records, whole ? row.records : -1);
        }
        if (!row.readersOnly) {
            SCOPED_TRACE("download");
            std::atomic<bool> done = false;
            DownloadTaskResult result;
            URLRequest request;
            request.url = peer.url(QStringLiteral("/file"));
            NSURLSession::shared().downloadTask(request, FileDownloads::maxBytes(), [&](const DownloadTaskResult &r) {
                result = r;
                done = true;
            });
            ASSERT_TRUE(waitUntil([&] { return done.load(); }, 30000));
            if (whole) {
                EXPECT_FALSE(result.error) << result.error.value_or(QString()).toStdString();
                ASSERT_TRUE(result.filePath);
                QFile file(*result.filePath);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_TRUE(file.readAll() == row.payload) << file.size();
                file.close();
                kit::LocalFiles::remove(*result.filePath);
            } else {
                EXPECT_TRUE(result.error);
                EXPECT_FALSE(result.filePath) << "a file kept for a failed download";
            }
            EXPECT_EQ(downloadsLeft(), QStringList());
        }
        kit::Dispatch::drainMain();
    }
}
