#pragma once
#include <QString>

namespace drovel {

// Sends one live-location datagram (the caller's JSON text) to the configured datagram host and
// port, on a background thread, with a socket made for it and closed after the send: looking the
// host up never holds the caller's thread.
void sendLiveLocationDatagram(const QString &text);

} // namespace drovel
