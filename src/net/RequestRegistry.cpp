#include "net/RequestRegistry.h"

#include "kit/Shared.h"

#include <QNetworkReply>
#include <QThread>

namespace drovel {

RequestRegistry &RequestRegistry::shared()
{
    static RequestRegistry *registry = [] {
        auto *r = new RequestRegistry;
        kit::Shared::registerReset([r] {
            std::lock_guard lock(r->m_mutex);
            r->m_replies.clear();
        });
        return r;
    }();
    return *registry;
}

void RequestRegistry::add(QNetworkReply *reply)
{
    if (!reply)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_replies.append(reply);
    }
    QObject::connect(reply, &QObject::destroyed, [this, reply] {
        std::lock_guard lock(m_mutex);
        m_replies.removeIf([reply](const QPointer<QNetworkReply> &p) { return !p || p.data() == reply; });
    });
}

void RequestRegistry::cancelAllExcept(const QString &keep)
{
    QList<QPointer<QNetworkReply>> running;
    {
        std::lock_guard lock(m_mutex);
        running = m_replies;
    }
    for (const auto &reply : running) {
        if (!reply || reply->isFinished())
            continue;
        const QUrl url = reply->request().url();
        if (url.isValid() && !keep.isEmpty() && url.fileName() == keep)
            continue;
        // A reply belongs to the thread that made it; abort it there.
        if (reply->thread() == QThread::currentThread())
            reply->abort();
        else
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

int RequestRegistry::runningCount() const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto &r : m_replies)
        if (r && !r->isFinished())
            ++n;
    return n;
}

} // namespace drovel
