#pragma once
#include <QString>
#include <optional>

namespace drovel {

// A socket's peer or local address and port, and its descriptor while open.
// An object that is released while still open closes its socket.
class YSocket {
public:
    YSocket(QString addr, int port) : addr(std::move(addr)), port(port) {}
    virtual ~YSocket();
    YSocket(const YSocket &) = delete;
    YSocket &operator=(const YSocket &) = delete;

    QString addr;
    int port = 0;
    std::optional<int> fd;
};

// (success, message)
struct SocketResult {
    bool success;
    QString message;
};

} // namespace drovel
