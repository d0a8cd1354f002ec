#pragma once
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
    // Requests running, and answers still being read after their transfer ended.
    int runningCount() const;
    // An answer read on a worker after its transfer has left the registry counts as running until
    // it has been passed on, so no request running still means no answer still to come.
    void holdAnswer();
    void releaseAnswer();

private:
    struct Entry {
        QNetworkReply *reply;
        QUrl url;
    };
    void remove(QNetworkReply *reply);

    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
    int m_heldAnswers = 0;
};

} // namespace drovel
