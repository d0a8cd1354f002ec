/*
 * Hands the text and its target to a global pool thread, where a short-lived client sends it; a
 * failure is only logged.
 */
#include "net/LiveLocationDatagram.h"
#include "net/Logging.h"

#include "net/UDPClient.h"
#include "state/ServerSettings.h"

#include <QThreadPool>

namespace drovel {

void sendLiveLocationDatagram(const QString &text)
{
    // Read before queuing, so a later settings change does not redirect this datagram.
    const QString host = ServerSettings::datagramHost();
    const int port = ServerSettings::datagramPort();
    QThreadPool::globalInstance()->start([text, host, port] {
        UDPClient client(host, port);
        const SocketResult sent = client.send(text);
        if (!sent.success)
            qCDebug(lcNet).noquote() << "Live-location datagram not sent:" << sent.message;
        client.close();
    });
}

} // namespace drovel
