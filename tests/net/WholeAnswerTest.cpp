#include "ChildRun.h"
#include "support/TestEnvironment.h"
#include "support/RawHttpPeer.h"

#include "net/APIPaths.h"
#include "net/FileDownloads.h"
#include "net/MainThreadRequests.h"
#include "net/NSURLSession.h"
#include "net/NetworkingHelper.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"

#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <atomic>
#include <cstdio>
#include <functional>
#include <zlib.h>

using namespace drovel;
using drovel::test::RawHttpPeer;
using drovel::test::waitUntil;

namespace {

constexpr qint64 kLimit = 16 * 1024 * 1024;
const char *kChild = "DROVEL_WHOLE_ANSWER_CHILD";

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
    QByteArray answer; // as sent: head and body, or the head of a body sent piece by piece
    QByteArray piece;  // sent `times` times after the answer, then `tail`
    qint64 times = 0;
    QByteArray tail;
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

const QByteArray kJson = "Content-Type: application/json";
const QByteArray kGzip = "Content-Encoding: gzip";
const QByteArray kChunked = "Transfer-Encoding: chunked";

QByteArray length(qint64 n)
{
    return "Content-Length: " + QByteArray::number(n);
}

Row plainWhole()
{
    Row plain = whole("a plain body, whole");
    plain.payload = taskReply(300 * 1024, &plain.records);
    plain.answer = RawHttpPeer::head(200, {kJson, length(plain.payload.size())}) + plain.payload;
    return plain;
}

QList<Row> rows()
{
    using Peer = RawHttpPeer;
    QList<Row> out;
    out << plainWhole();

    // Past Qt's own decompression check (10 MiB at over 40 to 1), within the library's limit.
    Row within = whole("gzip at a high ratio, within the limit");
    within.payload = taskReply(12 * 1024 * 1024, &within.records);
    const QByteArray withinCoded = Peer::gzip(within.payload);
    within.answer = Peer::head(200, {kJson, kGzip, length(withinCoded.size())}) + withinCoded;
    out << within;

    const QByteArray over = Peer::gzip(taskReply(kLimit + 4 * 1024 * 1024));
    out << failing("gzip past the limit", Peer::head(200, {kJson, kGzip, length(over.size())}) + over);

    const QByteArray small = Peer::gzip(taskReply(300 * 1024));
    QByteArray broken = small;
    for (qsizetype i = broken.size() / 3; i < broken.size() / 3 + 64; ++i)
        broken[i] = char(broken[i] ^ 0x5a);
    out << failing("broken gzip", Peer::head(200, {kJson, kGzip, length(broken.size())}) + broken);

    // Chunked: only the stream's own end says the body is whole.
    const QByteArray half = small.left(small.size() / 2);
    out << failing("a body cut short",
                   Peer::head(200, {kJson, kGzip, kChunked}) + QByteArray::number(half.size(), 16) + "\r\n" + half + "\r\n");
    // A connection dropped right after the head: a coded body that never began is no empty answer.
    out << failing("gzip closed right after the head", Peer::head(200, {kJson, kGzip}));
    out << failing("gzip chunked, closed right after the head", Peer::head(200, {kJson, kGzip, kChunked}));
    const QByteArray plainHalf = taskReply(300 * 1024).left(150 * 1024);
    Row plainCut = failing("a plain chunked body cut short", Peer::head(200, {kJson, kChunked})
                                                                 + QByteArray::number(plainHalf.size(), 16) + "\r\n"
                                                                 + plainHalf + "\r\n");
    plainCut.readersOnly = true;
    out << plainCut;
    out << failing("a declared length longer than the body", Peer::head(200, {kJson, kGzip, length(small.size())}) + half);
    out << failing("a declared length shorter than the body", Peer::head(200, {kJson, kGzip, length(half.size())}) + small);
    out << failing("an error page cut short",
                   Peer::head(500, {kJson, length(4000)}) + R"({"status":500,"message":")" + QByteArray(100, 'e'));
    return out;
}

// A gzip stream of a reply of `bytes`, made a piece at a time: the coded bytes only are held.
QByteArray gzipOfALongReply(qint64 bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray start = R"({"status":200,"message":")";
    QByteArray piece = start + QByteArray(1024 * 1024 - start.size(), 'x');
    QByteArray out;
    char coded[64 * 1024];
    for (qint64 fed = 0; fed < bytes; fed += piece.size()) {
        stream.next_in = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_in = uInt(piece.size());
        const bool last = fed + piece.size() >= bytes;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(coded);
            stream.avail_out = sizeof coded;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(coded, qsizetype(sizeof coded - stream.avail_out));
        } while (stream.avail_out == 0);
        std::fill(piece.begin(), piece.begin() + start.size(), 'x');
    }
    deflateEnd(&stream);
    return out;
}

// Bodies far past the limit, plain and coded, chunked and declared: sent as they are taken, so only
// the side that reads them can fill its memory.
QList<Row> farPastTheLimitRows()
{
    using Peer = RawHttpPeer;
    constexpr qint64 kPiece = 64 * 1024;
    constexpr qint64 kBody = 256 * 1024 * 1024; // 16 times the limit
    QList<Row> out;

    Row chunked = failing("a plain chunked body far past the limit", Peer::head(200, {kJson, kChunked}));
    chunked.piece = QByteArray::number(kPiece, 16) + "\r\n" + QByteArray(kPiece, 'x') + "\r\n";
    chunked.times = kBody / kPiece;
    chunked.tail = "0\r\n\r\n";
    out << chunked;

    Row declared = failing("a plain declared body far past the limit", Peer::head(200, {kJson, length(kBody)}));
    declared.piece = QByteArray(kPiece, 'x');
    declared.times = kBody / kPiece;
    out << declared;

    const QByteArray coded = gzipOfALongReply(kBody);
    QByteArray codedChunks;
    for (qsizetype at = 0; at < coded.size(); at += kPiece) {
        const QByteArray part = coded.mid(at, kPiece);
        codedChunks += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    out << failing("gzip chunked, far past the limit", Peer::head(200, {kJson, kGzip, kChunked}) + codedChunks + "0\r\n\r\n");
    out << failing("gzip declared, far past the limit", Peer::head(200, {kJson, kGzip, length(coded.size())}) + coded);
    return out;
}

QStringList downloadsLeft()
{
    return QDir(kit::Paths::tmp()).entryList({QStringLiteral("download-*")}, QDir::Files | QDir::Hidden);
}

// What a road made of the peer's answer.
struct Taken {
    bool success = false;
    QByteArray bytes;       // the body the road handed on (data task, body request, download)
    qsizetype records = -1; // the records it read (the whole reply as one object, the task list)
    bool fileKept = false;  // a download's file for a failed transfer
};

// A road that reads a reply, with the method it asks with: the platform's requests go to the peer
// (its address is the platform's), the others to an address of its own.
struct Road {
    std::string name;
    bool readsRecords = false; // checked by its records rather than its bytes
    bool readsReplies = false; // reads the body as a platform reply, so a cut JSON body fails
    std::function<Taken(const RawHttpPeer &peer)> take;
};

template <typename Done>
bool waitFor(const Done &done)
{
    return waitUntil([&] { return bool(done); }, 60000);
}

QList<Road> roads()
{
    const QJsonObject parameters{{"access_token", "token"}};
    QList<Road> out;
    for (const QString &method : {QStringLiteral("GET"), QStringLiteral("POST")}) {
        const std::string as = " (" + method.toStdString() + ")";
        const auto request = [method](const RawHttpPeer &peer, const char *path) {
            URLRequest r;
            r.url = peer.url(QString::fromLatin1(path));
            r.method = method.toLatin1();
            if (method == QLatin1String("POST"))
                r.body = "{}";
            return r;
        };
        out << Road{"data task" + as, false, false, [request](const RawHttpPeer &peer) {
                        std::atomic<bool> done = false;
                        DataTaskResult result;
                        NSURLSession::shared().dataTask(request(peer, "/data"), [&](const DataTaskResult &r) {
                            result = r;
                            done = true;
                        });
                        Taken taken;
                        if (waitUntil([&] { return done.load(); }, 60000)) {
                            taken.success = result.data && !result.error;
                            taken.bytes = result.data.value_or(QByteArray());
                        }
                        return taken;
                    }};
        out << Road{"the whole reply as one object" + as, true, true, [parameters, method](const RawHttpPeer &) {
                        Taken taken;
                        int calls = 0;
                        NetworkingHelper::shared().sendRequest(api::viewTaskViaId, parameters, method,
                                                               [&](bool ok, const QJsonObject &reply) {
                                                                   ++calls;
                                                                   taken.success = ok;
                                                                   if (ok)
                                                                       taken.records = reply.value("data").toArray().size();
                                                               });
                        waitFor(calls);
                        return taken;
                    }};
        out << Road{"body request" + as, false, true, [parameters, method](const RawHttpPeer &) {
                        Taken taken;
                        int calls = 0;
                        sendBodyRequest(api::viewTasksForDate, parameters, method,
                                        [&](bool ok, const QJsonObject &, const QByteArray &body) {
                                            ++calls;
                                            taken.success = ok;
                                            taken.bytes = body;
                                        });
                        waitFor(calls);
                        return taken;
                    }};
        out << Road{"task list" + as, true, true, [parameters, method](const RawHttpPeer &) {
                        Taken taken;
                        int calls = 0;
                        sendTasksRequest(api::viewTaskViaId, parameters, method,
                                         [&](bool ok, const QJsonObject &, const std::optional<QList<TaskPtr>> &tasks) {
                                             ++calls;
                                             taken.success = ok;
                                             taken.records = tasks ? tasks->size() : -1;
                                         });
                        waitFor(calls);
                        return taken;
                    }};
        out << Road{"download" + as, false, false, [request](const RawHttpPeer &peer) {
                        std::atomic<bool> done = false;
                        DownloadTaskResult result;
                        NSURLSession::shared().downloadTask(request(peer, "/file"), FileDownloads::maxBytes(),
                                                            [&](const DownloadTaskResult &r) {
                                                                result = r;
                                                                done = true;
                                                            });
                        Taken taken;
                        if (!waitUntil([&] { return done.load(); }, 60000))
                            return taken;
                        taken.success = result.filePath && !result.error;
                        if (result.filePath) {
                            QFile file(*result.filePath);
                            if (file.open(QIODevice::ReadOnly))
                                taken.bytes = file.readAll();
                            file.close();
                            kit::LocalFiles::remove(*result.filePath);
                        }
                        taken.fileKept = result.filePath && !taken.success;
                        return taken;
                    }};
    }
    return out;
}

void serve(RawHttpPeer &peer, const Row &row)
{
    peer.answerWith(row.answer, row.piece, row.times, row.tail);
}

// Whether the road took the row as it must: the whole answer, or nothing and no file.
void expectTaken(const Row &row, const Road &road, const Taken &taken)
{
    if (!row.payload.isEmpty()) {
        EXPECT_TRUE(taken.success);
        if (road.readsRecords) {
            EXPECT_EQ(taken.records, row.records);
        } else {
            EXPECT_EQ(taken.bytes.size(), row.payload.size());
            EXPECT_TRUE(taken.bytes == row.payload);
        }
    } else {
        EXPECT_FALSE(taken.success);
        EXPECT_EQ(taken.bytes.size(), 0) << "bytes taken";
        EXPECT_LT(taken.records, 1) << "records taken";
        EXPECT_FALSE(taken.fileKept) << "a file kept for a failed download";
    }
    EXPECT_EQ(downloadsLeft(), QStringList());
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

// Run by WholeAnswer in a process of its own, whose peak memory is its own to measure.
class WholeAnswerPastTheLimitChild : public WholeAnswer {};

} // namespace

// Every road that reads a reply takes the whole answer or fails: never a part as the whole, and a
// failed download keeps no file.
TEST_F(WholeAnswer, EveryRoadTakesTheWholeAnswerOrFails)
{
    for (const Row &row : rows()) {
        serve(peer, row);
        SCOPED_TRACE(row.name);
        for (const Road &road : roads()) {
            if (row.readersOnly && !road.readsReplies)
                continue;
            SCOPED_TRACE(road.name);
            expectTaken(row, road, road.take(peer));
            kit::Dispatch::drainMain();
        }
    }
}

// A body far past the limit stops on every road and method as soon as the limit is passed: the
// memory the transfer takes stays near the limit (the process's peak, by the kernel's count),
// however long the body and however fast it comes.
TEST_F(WholeAnswerPastTheLimitChild, EveryRoadStopsABodyFarPastTheLimitNearIt)
{
    if (qEnvironmentVariableIsEmpty(kChild))
        GTEST_SKIP() << "run by WholeAnswer in a process of its own";
    constexpr long kBoundKiB = 2 * kLimit / 1024;
    const QList<Road> all = roads();
    // The first use of each road starts what lives on (threads, connections, caches).
    serve(peer, plainWhole());
    for (const Road &road : all)
        road.take(peer);
    for (const Row &row : farPastTheLimitRows()) {
        serve(peer, row);
        SCOPED_TRACE(row.name);
        for (const Road &road : all) {
            SCOPED_TRACE(road.name);
            kit::Dispatch::drainMain();
            ASSERT_TRUE(test::resetPeakResident()) << "the kernel keeps no peak to reset";
            const long before = test::residentKiB();
            const Taken taken = road.take(peer);
            const long grew = test::peakResidentKiB() - before;
            expectTaken(row, road, taken);
#if !defined(__SANITIZE_ADDRESS__)
            // The sanitizer's allocator keeps freed blocks aside, so its peak says nothing of the bound.
            EXPECT_LT(grew, kBoundKiB);
#endif
            std::printf("%s, %s: the peak grew %ld KiB\n", row.name, road.name.c_str(), grew);
            std::fflush(stdout);
        }
    }
}

TEST_F(WholeAnswer, EveryRoadStopsABodyFarPastTheLimitNearIt)
{
    int exitCode = -1;
    const QString out = test::runChild(QStringLiteral("WholeAnswerPastTheLimitChild"), kChild, exitCode, 600000);
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("the peak grew"))) << out.toStdString();
}
