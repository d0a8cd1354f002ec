#pragma once
#include "net/YSocket.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace drovel {

// A blocking TCP client.
class TCPClient : public YSocket {
public:
    TCPClient(const QString &addr, int port) : YSocket(addr, port) {}

    SocketResult connect(int timeout);
    SocketResult close();
    SocketResult send(const std::vector<uint8_t> &data);
    SocketResult send(const QString &str);
    SocketResult send(const QByteArray &data);
    // At least one byte, or none at time-out, end of stream or error.
    std::optional<QByteArray> read(int expectlen, int timeout);
};

// A blocking TCP server: accepts one connection at a time.
class TCPServer : public YSocket {
public:
    TCPServer(const QString &addr, int port) : YSocket(addr, port) {}

    SocketResult listen();
    std::unique_ptr<TCPClient> accept();
    SocketResult close();
};

} // namespace drovel
