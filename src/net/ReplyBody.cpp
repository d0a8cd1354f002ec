#include "net/ReplyBody.h"

#include "net/Logging.h"

#include "kit/core/ReplyStatus.h"

#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace drovel::requests {
namespace {

constexpr qint64 kCodedPiece = 64 * 1024;
constexpr qint64 kDecodedPiece = 256 * 1024;

bool isHead(const QNetworkReply &reply)
{
    return reply.operation() == QNetworkAccessManager::HeadOperation
        || reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD";
}

// A status whose answer has no body, whatever its headers say.
bool hasNoBody(int status)
{
    return status < 200 || status == 204 || status == 304;
}

} // namespace

void acceptGzip(QNetworkRequest &request)
{
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "gzip");
}

struct ReplyBody::Inflater {
    z_stream stream{};
    bool ended = false; // the last stream came to its end, and no byte went in since

    Inflater()
    {
        // gzip or zlib, told apart by the header.
        inflateInit2(&stream, MAX_WBITS + 32);
    }
    ~Inflater() { inflateEnd(&stream); }
};

ReplyBody::ReplyBody(qint64 maxBytes) : m_maxBytes(maxBytes) {}

ReplyBody::~ReplyBody() = default;

void ReplyBody::start(const QNetworkReply &reply)
{
    // Read again while nothing of the body has come: a redirect that Qt follows has headers of its own.
    if (m_received > 0)
        return;
    m_started = true;
    m_tooLarge = false;
    m_undecodable.reset();
    m_inflater.reset();
    bool ok = false;
    const qint64 declared = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    m_declared = ok && declared >= 0 ? declared : -1;
    const QByteArray coding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate")
        m_inflater = std::make_unique<Inflater>();
    else if (!coding.isEmpty() && coding != "identity")
        m_undecodable = QStringLiteral("The reply's body is in a coding that was not asked for (%1)")
                            .arg(QString::fromLatin1(coding.left(32)));
    // A body taken as it comes that declares more than the limit is refused before any of it is read.
    if (!m_inflater && m_declared > m_maxBytes)
        m_tooLarge = true;
}

bool ReplyBody::isCoded() const
{
    return m_inflater != nullptr;
}

qint64 ReplyBody::declaredPlainLength() const
{
    return isCoded() ? -1 : m_declared;
}

bool ReplyBody::stop(std::optional<QString> why)
{
    if (why)
        m_undecodable = std::move(why);
    return false;
}

bool ReplyBody::stopped() const
{
    return m_tooLarge || m_refused || m_undecodable;
}

bool ReplyBody::pull(QNetworkReply &reply, Sink &sink)
{
    if (!m_started)
        start(reply);
    if (stopped())
        return false;
    if (!m_inflater) {
        // Never more than one byte past the limit is read: the reply may hold many megabytes by the
        // time it says so, and what lies past the limit is never copied.
        for (qint64 arrived;
             (arrived = std::min({reply.bytesAvailable(), sink.piece(), m_maxBytes - m_decoded + 1})) > 0;) {
            char *room = sink.room(arrived);
            const qint64 read = std::max<qint64>(reply.read(room, arrived), 0);
            m_received += read;
            if (m_decoded + read > m_maxBytes) {
                m_tooLarge = true;
                sink.keep(0);
                return false;
            }
            if (!sink.keep(read)) {
                m_refused = true;
                return false;
            }
            m_decoded += read;
            if (read == 0)
                break;
        }
        return true;
    }

    z_stream &z = m_inflater->stream;
    char coded[kCodedPiece];
    for (qint64 n; (n = reply.read(coded, sizeof coded)) > 0;) {
        m_received += n;
        z.next_in = reinterpret_cast<Bytef *>(coded);
        z.avail_in = uInt(n);
        bool outFull = false;
        while (z.avail_in > 0 || outFull) {
            if (m_inflater->ended) {
                // Another gzip member follows; anything else fails as it is read.
                inflateReset(&z);
                m_inflater->ended = false;
            }
            const qint64 piece = std::min(kDecodedPiece, sink.piece());
            z.next_out = reinterpret_cast<Bytef *>(sink.room(piece));
            z.avail_out = uInt(piece);
            const int result = inflate(&z, Z_NO_FLUSH);
            const qint64 made = piece - qint64(z.avail_out);
            outFull = z.avail_out == 0;
            if (m_decoded + made > m_maxBytes) {
                m_tooLarge = true;
                sink.keep(0);
                return false;
            }
            if (!sink.keep(made)) {
                m_refused = true;
                return false;
            }
            m_decoded += made;
            if (result == Z_STREAM_END) {
                m_inflater->ended = true;
                outFull = false;
            } else if (result == Z_BUF_ERROR && made == 0) {
                break; // needs more than has come
            } else if (result != Z_OK) {
                return stop(QStringLiteral("The reply's body could not be decoded: %1 (%2)")
                                .arg(QString::fromLatin1(z.msg ? z.msg : "no stream"), loggableAddress(reply.url())));
            }
        }
    }
    return true;
}

std::optional<QString> ReplyBody::failure(const QNetworkReply &reply, bool timedOut, const QString &what) const
{
    if (m_tooLarge)
        return QStringLiteral("The %1 is larger than %2 bytes (%3)").arg(what).arg(m_maxBytes).arg(loggableAddress(reply.url()));
    if (m_undecodable)
        return m_undecodable;
    if (timedOut || !kit::answeredStatus(reply)) {
        const QString kind = timedOut ? QStringLiteral("TimeoutError")
                                      : QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>()
                                                                .valueToKey(reply.error()));
        return QStringLiteral("The request failed: %1 (%2)").arg(kind, loggableAddress(reply.url()));
    }
    return incomplete(reply);
}

std::optional<QString> ReplyBody::incomplete(const QNetworkReply &reply) const
{
    if (isHead(reply) || hasNoBody(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
        return std::nullopt;
    if (m_declared >= 0 && m_received != m_declared)
        return QStringLiteral("The reply ended after %1 of its %2 bytes (%3)")
            .arg(m_received)
            .arg(m_declared)
            .arg(loggableAddress(reply.url()));
    // A coded body is whole only when its stream ended: one cut inside it, or one that never began
    // (a connection dropped right after the head), is no answer. Only a body declared empty is empty.
    if (m_inflater && !m_inflater->ended && m_declared != 0)
        return QStringLiteral("The reply's body stops inside its compressed stream (%1)").arg(loggableAddress(reply.url()));
    return std::nullopt;
}

namespace {
constexpr qint64 kReadPadding = 64;
// glibc's starting mapping threshold, and a size past the most it raises it to (32 MB).
constexpr qint64 kOwnMappingFrom = 128 * 1024;
constexpr qint64 kOwnMappingBytes = 33 * 1024 * 1024;
} // namespace

void BufferSink::prepare(QByteArray &body, qint64 declared, MappedBytes *large)
{
    // Room for a parser's padding after the body, so it is read where it is (util/JsonView.h).
    if (large && declared + kReadPadding >= kOwnMappingFrom && body.isEmpty()
        && large->reserve(size_t(declared + kReadPadding)))
        return;
    // A large body's buffer is reserved past glibc's largest self-set mapping threshold: it is a
    // mapping of its own whenever no freed heap block fits it, and letting it go never raises the
    // thresholds the host's own blocks are served by. Only the pages the body fills are resident.
    if (declared > 0 && body.isEmpty())
        body.reserve(declared + kReadPadding >= kOwnMappingFrom ? std::max(declared + kReadPadding, kOwnMappingBytes)
                                                                : declared + kReadPadding);
}

// Moves what is kept so far into the mapping, with room for need bytes.
bool BufferSink::toMapping(qint64 need)
{
    if (!m_large->reserve(size_t(need)))
        return false;
    if (!m_large->size() && !m_body.isEmpty()) {
        std::memcpy(m_large->data(), m_body.constData(), size_t(m_body.size()));
        m_large->resize(size_t(m_body.size()));
        m_body = QByteArray();
    }
    return true;
}

char *BufferSink::room(qint64 n)
{
    if (m_large && (m_large->isMapped() || m_body.size() + n + kReadPadding >= kOwnMappingFrom)) {
        const qint64 need = qint64(m_large->size()) + m_body.size() + n + kReadPadding;
        const bool fits = m_body.isEmpty() && need <= qint64(m_large->capacity());
        // Grown by half again when the length was not declared: the pages move, not the bytes.
        // Once a piece is lost the body is refused, so nothing after it is kept either.
        m_lost = m_lost || (!fits && !toMapping(need + need / 2) && !toMapping(need));
        if (m_lost) {
            m_lostRoom.resize(qsizetype(n));
            return m_lostRoom.data();
        }
        m_at = qsizetype(m_large->size());
        m_large->resize(size_t(m_at + n));
        return m_large->data() + m_at;
    }
    m_at = m_body.size();
    const qint64 need = m_at + n + kReadPadding;
    // A body of unknown length (coded, or undeclared) moves to a mapping of its own as it grows
    // past the mapping threshold, for the same reason.
    if (need > m_body.capacity() && need >= kOwnMappingFrom)
        m_body.reserve(std::max(kOwnMappingBytes, need + need / 2));
    m_body.resize(m_at + qsizetype(n));
    return m_body.data() + m_at;
}

bool BufferSink::keep(qint64 n)
{
    if (m_lost) {
        m_lostRoom = QByteArray();
        return n == 0;
    }
    if (m_large && m_large->isMapped()) {
        m_large->resize(size_t(m_at + n));
        return true;
    }
    m_body.resize(m_at + qsizetype(n));
    return true;
}

qint64 BufferSink::piece() const
{
    // The reply may hold much of the body by the time it says so: it is read straight into the
    // body's room, never through a piece of its own beside both.
    return std::numeric_limits<qint64>::max();
}

} // namespace drovel::requests
