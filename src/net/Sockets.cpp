/*
 * Puts socket objects on top of the plain socket functions, turning their codes into a success
 * flag with a message. Each object holds its descriptor in an optional, and while that is empty
 * the send, receive and close methods answer at once without a system call. The text and vector
 * overloads of send convert to bytes and end in the QByteArray one. Closing empties the optional,
 * and the YSocket destructor closes a descriptor that is still held. Nothing here locks, so an
 * object shared between threads needs protection from outside.
 */
#include "net/SocketCore.h"
#include "net/TCPClient.h"
#include "net/UDPClient.h"

#include <cstring>

namespace drovel {
namespace {
const QString kSendSuccess = QStringLiteral("send success");
const QString kSendError = QStringLiteral("send error");
const QString kNotOpen = QStringLiteral("socket not open");

QByteArray textBytes(const QString &str)
{
    QByteArray bytes = str.toUtf8();
    // Text ends at its first NUL, as a C string would: "ab", NUL, "cd" sends two bytes.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

SocketResult closeSocket(std::optional<int> &fd)
{
    if (!fd)
        return {false, kNotOpen};
    ::drovel::ytcpsocket_close(*fd);
    // Emptied so that a second close or the destructor cannot close the same number again, which
    // the system may have given to another file by then.
    fd.reset();
    return {true, QStringLiteral("close success")};
}
} // namespace

YSocket::~YSocket()
{
    if (fd)
        ytcpsocket_close(*fd);
}

UDPClient::UDPClient(const QString &host, int p) : YSocket(QString(), 0)
{
    char ip[16] = {};
    // When the host does not resolve, no descriptor is set and each send answers that the socket
    // is not open.
    if (yudpsocket_get_server_ip(host.toUtf8().constData(), ip) != 0)
        return;
    // The look-up happens once, here; later sends use the dotted address.
    addr = QString::fromLatin1(ip);
    port = p;
    const int descriptor = yudpsocket_client();
    if (descriptor > 0)
        fd = descriptor;
}

SocketResult UDPClient::send(const QByteArray &data)
{
    if (!fd)
        return {false, kNotOpen};
    const int sent = yudpsocket_sentto(*fd, data.constData(), int(data.size()), addr.toLatin1().constData(), port);
    return sent == data.size() ? SocketResult{true, kSendSuccess} : SocketResult{false, kSendError};
}

SocketResult UDPClient::send(const std::vector<uint8_t> &data)
{
    return send(QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size())));
}

SocketResult UDPClient::send(const QString &str)
{
    return send(textBytes(str));
}

void UDPClient::enableBroadcast()
{
    if (fd)
        enable_broadcast(*fd);
}

SocketResult UDPClient::close()
{
    return closeSocket(fd);
}

UDPServer::UDPServer(const QString &a, int p) : YSocket(a, p)
{
    const QByteArray local = a.toUtf8();
    const int descriptor = yudpsocket_server(a.isNull() ? nullptr : local.constData(), p);
    if (descriptor > 0)
        fd = descriptor;
}

UDPServer::Received UDPServer::recv(int expectlen)
{
    if (!fd)
        return {std::nullopt, QStringLiteral("no ip"), 0};
    // A length of 0 or less gives an empty buffer; the call still waits for a datagram and
    // consumes it, but the data stays absent.
    QByteArray buffer(qMax(expectlen, 0), '\0');
    char ip[16] = {};
    int remotePort = 0;
    const int n = yudpsocket_recive(*fd, buffer.data(), int(buffer.size()), ip, &remotePort);
    Received r{std::nullopt, QString::fromLatin1(ip), remotePort};
    if (n >= 1)
        r.data = buffer.left(n);
    return r;
}

SocketResult UDPServer::close()
{
    return closeSocket(fd);
}

SocketResult TCPClient::connect(int timeout)
{
    const int r = ytcpsocket_connect(addr.toUtf8().constData(), port, timeout);
    if (r > 0) {
        // A second connect keeps only the new socket; the old one must not leak.
        if (fd)
            ytcpsocket_close(*fd);
        fd = r;
        return {true, QStringLiteral("connect success")};
    }
    // A failed attempt leaves an earlier connection of this object in place.
    switch (r) {
    case -1: return {false, QStringLiteral("qeury server fail")};
    case -2: return {false, QStringLiteral("connection closed")};
    case -3: return {false, QStringLiteral("connect timeout")};
    default: return {false, QStringLiteral("unknow err.")};
    }
}

SocketResult TCPClient::close()
{
    return closeSocket(fd);
}

SocketResult TCPClient::send(const QByteArray &data)
{
    if (!fd)
        return {false, kNotOpen};
    // Empty data succeeds without a system call, since the send loop never starts.
    const int sent = ytcpsocket_send(*fd, data.constData(), int(data.size()));
    return sent == data.size() ? SocketResult{true, kSendSuccess} : SocketResult{false, kSendError};
}

SocketResult TCPClient::send(const std::vector<uint8_t> &data)
{
    return send(QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size())));
}

SocketResult TCPClient::send(const QString &str)
{
    return send(textBytes(str));
}

std::optional<QByteArray> TCPClient::read(int expectlen, int timeout)
{
    if (!fd || expectlen <= 0)
        return std::nullopt;
    QByteArray buffer(expectlen, '\0');
    // This is a single read, so fewer bytes than expectlen may come back; an error, a time-out and
    // the end of the stream all give an absent result.
    const int n = ytcpsocket_pull(*fd, buffer.data(), expectlen, timeout);
    if (n <= 0)
        return std::nullopt;
    return buffer.left(n);
}

SocketResult TCPServer::listen()
{
    const int r = ytcpsocket_listen(addr.toUtf8().constData(), port);
    if (r <= 0)
        return {false, QStringLiteral("listen fail")};
    // The earlier listener is closed only once the new one works, so a failed call leaves it as it
    // was.
    if (fd)
        ytcpsocket_close(*fd);
    fd = r;
    return {true, QStringLiteral("listen success")};
}

std::unique_ptr<TCPClient> TCPServer::accept()
{
    if (!fd)
        return nullptr;
    char ip[16] = {};
    int remotePort = 0;
    const int r = ytcpsocket_accept(*fd, ip, &remotePort);
    if (r < 0)
        return nullptr;
    auto client = std::make_unique<TCPClient>(QString::fromLatin1(ip), remotePort);
    // The client takes over the new descriptor; the server keeps its own and can accept again.
    client->fd = r;
    return client;
}

SocketResult TCPServer::close()
{
    return closeSocket(fd);
}

} // namespace drovel
