#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <mutex>

class QNetworkReply;

namespace drovel {

// Every request in flight, so that log-out can cancel them. Thread: any (the list is locked); each
// abort runs on the URL session's thread, which owns the replies.
class RequestRegistry {
public:
    static RequestRegistry &shared();

    // The reply leaves the registry by itself when it finishes or is destroyed.
    void add(QNetworkReply *reply);
    // Aborts every running request except those whose address ends in one of the platform paths
    // `keep`. Each abort runs on the thread that owns the reply, soon after this returns.
    void cancelAllExcept(const QStringList &keep);
    // How many cancels have run: a request taken on one thread and sent from another carries the
    // count from when it was taken, so a cancel between the two covers it too.
    quint64 cancels() const;
    // Whether a cancel since `asked` (a count of cancels()) covers a request to `url`.
    bool cancelledSince(quint64 asked, const QUrl &url) const;
    // Requests running, and answers still being read after their transfer ended.
    int runningCount() const;
    // An answer read on a worker after its transfer has left the registry counts as running until
    // it has been passed on, so no request running still means no answer still to come.
    void holdAnswer();
    void releaseAnswer();
    // The running requests as a peer that holds every request sees them: those that have gone out
    // (sent, their answer not passed on yet), and whether any not sent yet has a connection of its
    // manager free to leave on, rather than waiting for one of the connections a manager opens to a
    // host to be answered; and the answers read on a worker not passed on yet.
    struct Out {
        QUrl url;
        bool readOnMain = false; // its manager is the main thread's: only the main loop reads its answer
    };
    struct Wire {
        QList<Out> out;
        bool leaving = false;
        int reading = 0;
    };
    Wire wire() const;

    // What runs now, for a report of what was left running: each request's method and address.
    struct Running {
        QByteArray method;
        QUrl url;
    };
    QList<Running> running() const;
    // Answers read on a worker that have not been passed on yet.
    int answersBeingRead() const;

private:
    struct Entry {
        QNetworkReply *reply;
        QUrl url;
        QByteArray method;
    };
    void remove(QNetworkReply *reply);
    void markSent(QNetworkReply *reply);

    static bool kept(const QUrl &url, const QStringList &keep);

    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
    quint64 m_cancels = 0;
    QStringList m_lastKeep;
    int m_heldAnswers = 0;
    // Each running reply's manager and address, read on its own thread, and whether it has gone out.
    struct OnWire {
        QNetworkReply *reply;
        const void *manager;
        QUrl url;
        bool readOnMain;
        bool sent = false;
    };
    QList<OnWire> m_wire;
};

} // namespace drovel
