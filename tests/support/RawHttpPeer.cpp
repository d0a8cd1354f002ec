/*
 * Listens on loopback and answers each complete request with prepared raw bytes. A connection
 * gathers input in its own buffer until the headers and the declared body are in, then writes the
 * head, feeds pieces as the socket drains, and ends with the tail and a disconnect. answerWith()
 * sets what the next complete request gets.
 */
#include "support/RawHttpPeer.h"

#include <QTcpSocket>
#include <memory>
#include <zlib.h>

namespace drovel::test {

RawHttpPeer::RawHttpPeer()
{
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                const qsizetype end = request->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // Stays 0 without a Content-Length field, so such a request is complete at the
                // blank line.
                qint64 length = 0;
                for (const QByteArray &line : request->left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                // The whole request first, so the answer never races its body.
                if (request->size() < end + 4 + length)
                    return;
                ++m_requests;
                request->clear();
                socket->write(m_answer);
                auto left = std::make_shared<qint64>(m_times);
                const auto more = [socket, left, piece = m_piece, tail = m_tail] {
                    // With 1000-byte pieces, writing stops once 4000 bytes are pending and resumes
                    // on bytesWritten, so memory stays bounded whatever the count.
                    while (*left > 0 && socket->bytesToWrite() < 4 * piece.size()) {
                        socket->write(piece);
                        --*left;
                    }
                    // Moving on to -1 keeps later bytesWritten signals from sending the tail
                    // twice.
                    if (*left == 0) {
                        *left = -1;
                        socket->write(tail);
                        socket->disconnectFromHost(); // once everything written has gone
                    }
                };
                connect(socket, &QTcpSocket::bytesWritten, socket, more);
                more();
            });
        }
    });
}

void RawHttpPeer::answerWith(QByteArray head, QByteArray piece, qint64 times, QByteArray tail)
{
    m_answer = std::move(head);
    m_piece = std::move(piece);
    // An empty piece needs a count of 0: the loop's limit would be 0 bytes, so it would never run
    // and the tail would never go out.
    m_times = m_piece.isEmpty() ? 0 : times;
    m_tail = std::move(tail);
}

QUrl RawHttpPeer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

QByteArray RawHttpPeer::head(int status, const QList<QByteArray> &fields)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    for (const QByteArray &field : fields)
        out += field + "\r\n";
    return out + "\r\n";
}

QByteArray RawHttpPeer::gzip(const QByteArray &bytes)
{
    z_stream stream{};
    // Adding 16 to the window bits selects a gzip wrapper instead of zlib's.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound() gives room enough for the single Z_FINISH call to complete.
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

} // namespace drovel::test
