// Arbitrary bytes as a reply's body, read through the library's decoder and judged whole or not as
// every road judges a finished transfer. The first bytes choose the reply: plain or gzip-coded (the
// target's own coding of the rest, or the rest taken as the coded stream as it is), a declared length
// (right or wrong) or none (as chunked), where the connection stops (anywhere, or nowhere), whether
// it dropped or ended cleanly, the size limit and the pieces it arrives in. Nothing may crash, no more
// than the limit may be kept, and a body judged whole must be all of it.
#include "FuzzEnvironment.h"

#include "net/ReplyBody.h"

#include <QByteArray>
#include <QNetworkReply>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <zlib.h>

namespace {

using drovel::requests::BufferSink;
using drovel::requests::ReplyBody;

// A reply whose bytes arrive as the target lets them.
class ArrivingReply : public QNetworkReply {
public:
    ArrivingReply(QByteArray bytes, const QList<QPair<QByteArray, QByteArray>> &headers) : m_bytes(std::move(bytes))
    {
        setUrl(QUrl(QStringLiteral("http://127.0.0.1/fuzz")));
        setOperation(QNetworkAccessManager::GetOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        for (const auto &[name, value] : headers)
            setRawHeader(name, value);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    void arrive(qint64 n) { m_available = std::min<qint64>(m_available + n, m_bytes.size()); }
    bool allArrived() const { return m_available == m_bytes.size(); }
    void end(bool dropped)
    {
        if (dropped)
            setError(QNetworkReply::RemoteHostClosedError, QStringLiteral("closed"));
        setFinished(true);
    }
    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_available - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_available - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

private:
    QByteArray m_bytes;
    qint64 m_available = 0;
    qint64 m_read = 0;
};

QByteArray gzip(const QByteArray &bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const uint8_t mode = data[0];
    const bool coded = mode & 1;
    const bool madeCoded = coded && (mode & 2); // the target codes the payload; else the rest is the stream
    const bool declared = mode & 4;
    const bool declaredWrongly = declared && (mode & 8);
    const bool dropped = mode & 16;
    static constexpr qint64 kLimits[] = {1 << 30, 0, 1, 64, 1000, 4096, 65536, 300000};
    const qint64 limit = kLimits[mode >> 5];
    const unsigned cutAt = unsigned(data[1]) << 8 | data[2]; // a share of the body; 0xffff: no cut
    const qint64 piece = 1 + qint64(data[3]) * 97;
    const QByteArray payload(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));

    const QByteArray body = madeCoded ? gzip(payload) : payload;
    const qint64 sent = cutAt == 0xffff ? body.size() : body.size() * qint64(cutAt) / 0xffff;
    const qint64 length = body.size() + (declaredWrongly ? qint64(data[3]) - 128 : 0);
    QList<QPair<QByteArray, QByteArray>> headers;
    if (coded)
        headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    if (declared)
        headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(length)));
    ArrivingReply reply(body.left(sent), headers);

    ReplyBody reader(limit);
    QByteArray kept;
    BufferSink sink(kept);
    reader.start(reply);
    if (!reader.stopped())
        BufferSink::prepare(kept, reader.declaredPlainLength());
    bool going = !reader.stopped();
    while (going && !reply.allArrived()) {
        reply.arrive(piece);
        going = reader.pull(reply, sink);
    }
    reply.end(dropped || !going);
    if (going)
        reader.pull(reply, sink);
    const std::optional<QString> failure = reader.failure(reply, false, QStringLiteral("reply"));

    if (kept.size() > limit)
        __builtin_trap(); // more than the limit kept
    if (failure)
        return 0;
    // Judged whole: nothing was cut where the reply can tell (a declared length, the coding's own
    // end). A plain body with neither is taken as it came: HTTP itself cannot tell that one.
    if (dropped)
        __builtin_trap();
    if (declared && length >= 0 && sent != length)
        __builtin_trap();
    // Only a coded body declared empty may be taken for an empty one.
    if (madeCoded && kept != payload && !(declared && length == 0))
        __builtin_trap();
    if (!coded && kept != body.left(sent))
        __builtin_trap();
    return 0;
}
