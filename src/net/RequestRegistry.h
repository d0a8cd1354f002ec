#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <mutex>

class QNetworkReply;

namespace drovel {

// Every request in flight, so that log-out can cancel them.
class RequestRegistry {
public:
    static RequestRegistry &shared();

    // The reply leaves the registry by itself when it finishes or is destroyed.
    void add(QNetworkReply *reply);
    // Aborts every running request except those whose address's last path component is `keep`.
    void cancelAllExcept(const QString &keep);
    int runningCount() const;

private:
    mutable std::mutex m_mutex;
    QList<QPointer<QNetworkReply>> m_replies;
};

} // namespace drovel
