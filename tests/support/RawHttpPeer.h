#pragma once
#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

namespace drovel::test {

// A loopback peer on the main thread that answers every request with the bytes it is given, as they
// are (status line, headers and body, right or wrong), then closes the connection: a body cut short,
// a length declared wrongly or a broken compressed stream reach the client exactly so.
class RawHttpPeer : public QTcpServer {
public:
    RawHttpPeer();

    void answerWith(QByteArray bytes) { answerWith(std::move(bytes), {}, 0); }
    // Answers with the head, then `times` copies of `piece`, each written as the connection takes the
    // ones before, then `tail`: a body far longer than the peer ever holds.
    void answerWith(QByteArray head, QByteArray piece, qint64 times, QByteArray tail = {});
    QUrl url(const QString &path = QStringLiteral("/")) const;
    int requests() const { return m_requests; }

    // A head of the status and the header fields given (each "Name: value"), ready for the body.
    static QByteArray head(int status, const QList<QByteArray> &fields);
    static QByteArray gzip(const QByteArray &bytes);

private:
    QByteArray m_answer;
    QByteArray m_piece;
    qint64 m_times = 0;
    QByteArray m_tail;
    int m_requests = 0;
};

} // namespace drovel::test
