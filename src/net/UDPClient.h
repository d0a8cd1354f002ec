#pragma once
#include "net/YSocket.h"

#include <QByteArray>
#include <vector>

namespace drovel {

// Sends datagrams to one resolved IPv4 address and port.
class UDPClient : public YSocket {
public:
    UDPClient(const QString &addr, int port);

    SocketResult send(const std::vector<uint8_t> &data);
    // The text's UTF-8 bytes up to the first zero byte.
    SocketResult send(const QString &str);
    SocketResult send(const QByteArray &data);
    void enableBroadcast();
    SocketResult close();
};

// Receives datagrams on a bound port.
class UDPServer : public YSocket {
public:
    UDPServer(const QString &addr, int port);

    struct Received {
        std::optional<QByteArray> data;
        QString address;
        int port;
    };
    Received recv(int expectlen);
    SocketResult close();
};

} // namespace drovel
