/*
 * Wraps the POSIX socket calls for IPv4 TCP and UDP as plain functions that pass descriptors,
 * buffers and negative error codes. No state is kept between calls: the caller owns a returned
 * descriptor and has to close it. Host names are resolved only by ytcpsocket_connect and
 * yudpsocket_get_server_ip; the functions that listen, bind or send datagrams take dotted
 * addresses. Descriptors are opened close-on-exec, so programs the process starts do not inherit
 * them.
 */
#include "net/SocketCore.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace drovel {
namespace {
// The first IPv4 address of a host name or dotted text.
bool resolveIPv4(const char *host, in_addr *out)
{
    if (!host || !*host)
        return false;
    addrinfo hints{};
    // Without this the list could start with an IPv6 address, which the cast to sockaddr_in would
    // misread.
    hints.ai_family = AF_INET;
    addrinfo *result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return false;
    *out = reinterpret_cast<sockaddr_in *>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

void writeDotted(const in_addr &address, char *buffer)
{
    // The caller's buffer is 16 zero-filled bytes; the text is at most 15 characters.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    std::memcpy(buffer, text, std::strlen(text));
}

int waitFor(int fd, short events, int timeoutSeconds)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = poll(&p, 1, timeoutSeconds * 1000);
        // A signal only interrupts the wait; it starts again with the full time-out.
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}
} // namespace

int ytcpsocket_set_block(int fd, int blocking)
{
    int flags = fcntl(fd, F_GETFL, 0);
    // Only the O_NONBLOCK bit changes; the other status flags are written back as read.
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags);
}

int ytcpsocket_connect(const char *host, int port, int timeout)
{
    in_addr address{};
    // The name look-up blocks and is not covered by the time-out, which starts with the wait for
    // the connection.
    if (!resolveIPv4(host, &address))
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -4;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    peer.sin_port = htons(uint16_t(port));
    // Non-blocking while connecting, so that connect returns at once and the wait below can end at
    // the time-out.
    ytcpsocket_set_block(fd, 0);
    ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer);
    const int waited = waitFor(fd, POLLOUT, timeout);
    if (waited < 0) {
        ::close(fd);
        return -2;
    }
    if (waited == 0) {
        ::close(fd);
        return -3;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // A refused connection also ends the wait, so the socket's pending error tells it from one
    // that was made.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        ::close(fd);
        return -4;
    }
    // On a non-blocking descriptor a full send buffer would make ytcpsocket_send return -1.
    ytcpsocket_set_block(fd, 1);
    // Writes to a closed peer then fail with an error instead of ending the process (Linux has no
    // per-socket switch; sends use MSG_NOSIGNAL).
    return fd;
}

int ytcpsocket_close(int fd)
{
    return ::close(fd);
}

int ytcpsocket_pull(int fd, char *buffer, int capacity, int timeout)
{
    if (timeout > 0) {
        const int waited = waitFor(fd, POLLIN, timeout);
        if (waited <= 0)
            return waited < 0 ? -1 : 0;
    }
    // On a blocking descriptor with no time-out this waits for data, end of stream or an error.
    // With a time-out, the caller cannot tell 0 for end of stream from 0 for time-out.
    const ssize_t n = ::read(fd, buffer, size_t(capacity));
    return n < 0 ? -1 : int(n);
}

int ytcpsocket_send(int fd, const char *data, int length)
{
    int sent = 0;
    while (sent < length) {
        // One call may take only part: if 600 of 1000 bytes go out, the next starts at offset 600
        // with 400 left.
        const ssize_t n = ::send(fd, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        sent += int(n);
    }
    return sent;
}

int ytcpsocket_listen(const char *address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // Lets the port be bound again while connections of an earlier listener are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    // There is no name look-up here: "localhost" gives -1, just like a failed bind.
    if (!address || inet_pton(AF_INET, address, &local.sin_addr) != 1
        || bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    if (::listen(fd, 128) != 0) {
        ::close(fd);
        return -2;
    }
    return fd;
}

int ytcpsocket_accept(int listenFd, char *remoteIp, int *remotePort)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
    if (fd <= 0)
        return -1;
    writeDotted(peer.sin_addr, remoteIp);
    *remotePort = ntohs(peer.sin_port);
    return fd;
}

int yudpsocket_client()
{
    // Left unbound, so the system picks the local port at the first send.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return fd;
}

int enable_broadcast(int fd)
{
    const int on = 1;
    return setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 ? 0 : -1;
}

int yudpsocket_get_server_ip(const char *host, char *ip)
{
    in_addr address{};
    if (!resolveIPv4(host, &address))
        return -1;
    writeDotted(address, ip);
    return 0;
}

int yudpsocket_sentto(int fd, const char *data, int length, const char *ip, int port)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(uint16_t(port));
    if (!ip || inet_pton(AF_INET, ip, &peer.sin_addr) != 1)
        return -1;
    const ssize_t n = sendto(fd, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&peer), sizeof peer);
    return n < 0 ? -1 : int(n);
}

int yudpsocket_server(const char *address, int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    const int on = 1;
    const bool concrete = address && *address && std::strcmp(address, "255.255.255.255") != 0;
    bool ok;
    if (concrete) {
        ok = setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
            && inet_pton(AF_INET, address, &local.sin_addr) == 1;
    } else {
        ok = setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    if (!ok || bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int yudpsocket_recive(int fd, char *buffer, int capacity, char *remoteIp, int *remotePort)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // Takes one datagram per call; what does not fit in the buffer is lost. An empty datagram
    // gives 0, not an error.
    const ssize_t n = recvfrom(fd, buffer, size_t(capacity), 0, reinterpret_cast<sockaddr *>(&peer), &length);
    if (n < 0)
        return -1;
    writeDotted(peer.sin_addr, remoteIp);
    *remotePort = ntohs(peer.sin_port);
    return int(n);
}

int yudpsocket_close(int fd)
{
    return ::close(fd);
}

} // namespace drovel
