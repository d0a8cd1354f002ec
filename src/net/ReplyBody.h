#pragma once
// Shared by the request units (NSURLSession.cpp) only, and the fuzz target that reads through it.
#include "util/MappedBytes.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace drovel::requests {

// Asks for a gzip body unless the request names its own codings. Qt decodes a body only when it
// chose the codings itself, so every body reaches ReplyBody as the server coded it.
void acceptGzip(QNetworkRequest &request);

// A reply's body as it arrives, with its content coding taken off here rather than by Qt: Qt hides a
// coded body's declared length, and takes a gzip stream that stops short, or a connection closed
// before the declared length, for the end of the body without an error. Here the limit holds for
// the decoded bytes, and a body is whole only when its coding's stream ended and every declared
// byte came.
class ReplyBody {
public:
    // Where the decoded bytes go.
    class Sink {
    public:
        virtual ~Sink() = default;
        // Room for n more bytes after those kept so far.
        virtual char *room(qint64 n) = 0;
        // The first n bytes of the room are kept; false when they cannot be (the caller says why).
        virtual bool keep(qint64 n) = 0;
        // The most the sink takes in one piece.
        virtual qint64 piece() const = 0;
    };

    explicit ReplyBody(qint64 maxBytes);
    ~ReplyBody();
    ReplyBody(const ReplyBody &) = delete;
    ReplyBody &operator=(const ReplyBody &) = delete;

    // Once the headers are in (again after a redirect): the body's coding and its declared length.
    void start(const QNetworkReply &reply);
    // Moves what has arrived to the sink; false once the body has stopped (past the limit,
    // undecodable, or refused by the sink).
    bool pull(QNetworkReply &reply, Sink &sink);

    // Past the limit, undecodable or refused by the sink: the transfer is to stop.
    bool stopped() const;
    bool isCoded() const;
    // The length the headers declare for a body taken as it comes; -1 when coded or undeclared.
    qint64 declaredPlainLength() const;
    bool tooLarge() const { return m_tooLarge; }
    qint64 maxBytes() const { return m_maxBytes; }
    // Why the body could not be decoded, once it could not.
    const std::optional<QString> &undecodable() const { return m_undecodable; }
    // Why the finished transfer is no whole answer, or nothing: the one judgement of every road. It
    // failed when it stopped past its limit, its body could not be decoded, no status came, the
    // reply's error is not its status's own (a lost connection, a time-out, a refused certificate, a
    // cancellation), or the body is not all that the answer declared. An answer of any status is an
    // answer. `what` names the body in the text.
    std::optional<QString> failure(const QNetworkReply &reply, bool timedOut, const QString &what) const;

private:
    // For a transfer that ended as an answer: why its body is not the whole of it, or nothing.
    std::optional<QString> incomplete(const QNetworkReply &reply) const;
    struct Inflater;
    bool stop(std::optional<QString> why);

    qint64 m_maxBytes;
    qint64 m_declared = -1;
    qint64 m_received = 0; // as sent, coded or not
    qint64 m_decoded = 0;
    bool m_started = false;
    bool m_tooLarge = false;
    bool m_refused = false;
    std::optional<QString> m_undecodable;
    std::unique_ptr<Inflater> m_inflater;
};

// A sink that keeps the body in one buffer. Given a mapping, a large body is kept there instead
// (moved there as it grows large, when its length was not declared), for a reader that gives its
// pages back as it reads them (util/MappedBytes.h).
class BufferSink : public ReplyBody::Sink {
public:
    explicit BufferSink(QByteArray &body, MappedBytes *large = nullptr) : m_body(body), m_large(large) {}
    // Reserves the body's room once its declared length is known.
    static void prepare(QByteArray &body, qint64 declared, MappedBytes *large = nullptr);
    char *room(qint64 n) override;
    bool keep(qint64 n) override;
    qint64 piece() const override;

private:
    bool toMapping(qint64 need);

    QByteArray &m_body;
    MappedBytes *m_large;
    qsizetype m_at = 0;
    // What arrived when no mapping could hold it, which is then refused.
    bool m_lost = false;
    QByteArray m_lostRoom;
};

} // namespace drovel::requests
