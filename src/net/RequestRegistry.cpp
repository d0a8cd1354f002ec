/*
 * Keeps two lists of the network replies in flight, one for cancelling and reporting and one for
 * what has gone out on the wire, plus a count of answers still being read. A reply enters both
 * through add, is marked when its request is sent, and leaves both on its finished or destroyed
 * signal. Cancelling raises a counter and posts an abort to each reply that is not kept, so the
 * lists shrink later, as the aborts run. One non-recursive mutex guards this state, so nothing
 * called under it may come back into a locking method.
 */
#include "net/RequestRegistry.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Shared.h"

#include <QNetworkReply>

#include <algorithm>

namespace drovel {
namespace {
QByteArray methodOf(const QNetworkReply &reply)
{
    switch (reply.operation()) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    default:
        // A custom request carries its verb as an attribute; without one the result is empty.
        return reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}
} // namespace

RequestRegistry &RequestRegistry::shared()
{
    static RequestRegistry *registry = [] {
        auto *r = new RequestRegistry;
        // The reset leaves m_cancels alone, so counts taken earlier with cancels() stay
        // comparable.
        kit::Shared::registerReset([r] {
            std::lock_guard lock(r->m_mutex);
            r->m_entries.clear();
            r->m_wire.clear();
            r->m_heldAnswers = 0;
        });
        return r;
    }();
    return *registry;
}

void RequestRegistry::add(QNetworkReply *reply)
{
    // A finished reply would not signal finished again and would stay listed until it was
    // destroyed.
    if (!reply || reply->isFinished())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_entries.append({reply, reply->request().url(), methodOf(*reply)});
    }
    {
        std::lock_guard lock(m_mutex);
        m_wire.append({reply, reply->manager(), reply->request().url(), kit::Dispatch::isMainThread()});
    }
    // Direct connections: they run on the reply's own thread, before the reply can go away.
    QObject::connect(reply, &QNetworkReply::requestSent, [this, reply] { markSent(reply); });
    QObject::connect(reply, &QNetworkReply::finished, [this, reply] { remove(reply); });
    // When this signal comes only the QObject part is left, so remove may compare the pointer but
    // not use it.
    QObject::connect(reply, &QObject::destroyed, [this, reply] { remove(reply); });
}

void RequestRegistry::remove(QNetworkReply *reply)
{
    std::lock_guard lock(m_mutex);
    m_entries.removeIf([reply](const Entry &e) { return e.reply == reply; });
    m_wire.removeIf([reply](const OnWire &w) { return w.reply == reply; });
}

void RequestRegistry::markSent(QNetworkReply *reply)
{
    std::lock_guard lock(m_mutex);
    for (OnWire &w : m_wire)
        if (w.reply == reply)
            w.sent = true;
}

RequestRegistry::Wire RequestRegistry::wire() const
{
    // What Qt's network manager opens to one host over HTTP/1.1 at once.
    constexpr int kConnectionsPerHost = 6;
    std::lock_guard lock(m_mutex);
    Wire wire;
    wire.reading = m_heldAnswers;
    for (const OnWire &w : m_wire)
        if (w.sent)
            wire.out.append({w.url, w.readOnMain});
    for (const OnWire &w : m_wire) {
        if (w.sent)
            continue;
        const auto sameConnections = [&w](const OnWire &o) {
            return o.sent && o.manager == w.manager && o.url.host() == w.url.host() && o.url.port() == w.url.port();
        };
        // With six sent requests to the same host and port on one manager a seventh has to wait;
        // with five sent it can leave.
        if (std::count_if(m_wire.cbegin(), m_wire.cend(), sameConnections) < kConnectionsPerHost)
            wire.leaving = true;
    }
    return wire;
}

bool RequestRegistry::kept(const QUrl &url, const QStringList &keep)
{
    // With "login" kept, a path ending in "/login" matches but "/relogin" does not; the query
    // plays no part.
    const QString path = url.path();
    return std::any_of(keep.begin(), keep.end(), [&](const QString &p) { return path.endsWith(QLatin1Char('/') + p); });
}

quint64 RequestRegistry::cancels() const
{
    std::lock_guard lock(m_mutex);
    return m_cancels;
}

bool RequestRegistry::cancelledSince(quint64 asked, const QUrl &url) const
{
    std::lock_guard lock(m_mutex);
    // A request that noted 2 is covered once the count is 3, unless the last keep list spares its
    // address.
    return asked < m_cancels && !kept(url, m_lastKeep);
}

void RequestRegistry::cancelAllExcept(const QStringList &keep)
{
    // Posting under the lock: a listed reply cannot be destroyed meanwhile, and a posted abort
    // is dropped by Qt if the reply goes before it runs.
    std::lock_guard lock(m_mutex);
    ++m_cancels;
    m_lastKeep = keep;
    for (const Entry &e : std::as_const(m_entries)) {
        if (kept(e.url, keep))
            continue;
        QNetworkReply *reply = e.reply;
        // Calling abort right here would emit finished at once, and remove would wait for the
        // mutex this method holds.
        QMetaObject::invokeMethod(reply, [reply, counted = kit::WorkInFlight::token()] { reply->abort(); }, Qt::QueuedConnection);
    }
}

int RequestRegistry::runningCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size()) + m_heldAnswers;
}

QList<RequestRegistry::Running> RequestRegistry::running() const
{
    std::lock_guard lock(m_mutex);
    QList<Running> out;
    for (const Entry &e : m_entries)
        out.append({e.method, e.url});
    return out;
}

int RequestRegistry::answersBeingRead() const
{
    std::lock_guard lock(m_mutex);
    return m_heldAnswers;
}

void RequestRegistry::holdAnswer()
{
    std::lock_guard lock(m_mutex);
    ++m_heldAnswers;
}

void RequestRegistry::releaseAnswer()
{
    std::lock_guard lock(m_mutex);
    // A release that comes after a reset finds 0 and must not push the count below it.
    m_heldAnswers = std::max(0, m_heldAnswers - 1);
}

} // namespace drovel
