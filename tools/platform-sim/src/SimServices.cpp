/*
 * Holds the state that the web-service routes share and runs a UDP echo on its own thread.
 * Credentials, objects, datagrams and heat-map days sit behind one mutex, and the getters return
 * copies, so callers hold no reference into the maps. The socket and its port are outside that
 * lock, so starting, stopping and asking for the port belong on one thread. A stopped echo can be
 * started again, and the datagrams kept so far remain.
 */
#include "SimServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace drovel::sim {

const QString SimServices::storageAccessKeyId = QStringLiteral("SIMSTORAGEKEYID");
const QString SimServices::storageSecretKey = QStringLiteral("sim-storage-secret");
const QString SimServices::directionsSigningKey = QStringLiteral("c2ltLWRpcmVjdGlvbnMtc2lnbmluZy1rZXk=");

SimServices::SimServices()
{
    m_credentials.insert(storageAccessKeyId, storageSecretKey);
}

SimServices::~SimServices()
{
    stopDatagramEcho();
}

void SimServices::setStorageCredentials(const QString &accessKeyId, const QString &secretKey)
{
    std::lock_guard lock(m_mutex);
    // Adds a pair beside the built-in one; a key id already present gets the new secret.
    m_credentials.insert(accessKeyId, secretKey);
}

QString SimServices::storageSecret(const QString &accessKeyId) const
{
    std::lock_guard lock(m_mutex);
    return m_credentials.value(accessKeyId);
}

void SimServices::storeObject(const QString &name, const StoredObject &object)
{
    std::lock_guard lock(m_mutex);
    m_objects.insert(name, object);
}

std::optional<SimServices::StoredObject> SimServices::object(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.constFind(name);
    return it == m_objects.cend() ? std::nullopt : std::optional<StoredObject>(*it);
}

QStringList SimServices::objectNames() const
{
    std::lock_guard lock(m_mutex);
    return m_objects.keys();
}

bool SimServices::startDatagramEcho(quint16 port)
{
    // An echo that is already running is left alone and the call reports false.
    if (m_udpFd >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // With port 0 the system picks the port, and getsockname writes the chosen one back into
    // `address`, from which m_udpPort is set. On failure the socket is closed and m_udpFd stays
    // -1, so a later start can try again.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return false;
    }
    // These are set before the thread starts, because echoLoop reads m_udpFd without a lock, and a
    // stop flag left from an earlier run would end the loop at once.
    m_udpFd = fd;
    m_udpPort = ntohs(address.sin_port);
    m_stopEcho = false;
    m_echo = std::thread([this] { echoLoop(); });
    return true;
}

void SimServices::recordHeatMapDay(const QString &day)
{
    std::lock_guard lock(m_mutex);
    m_heatMapDays << day;
}

QStringList SimServices::heatMapDays() const
{
    std::lock_guard lock(m_mutex);
    return m_heatMapDays;
}

void SimServices::stopDatagramEcho()
{
    // Makes a repeated stop harmless, so the destructor can call this whether or not an echo runs.
    if (m_udpFd < 0)
        return;
    // The order matters: flag, join, then close. Closing first would let the loop poll a
    // descriptor number that may already belong to something else.
    m_stopEcho = true;
    m_echo.join();
    ::close(m_udpFd);
    m_udpFd = -1;
    m_udpPort = 0;
}

quint16 SimServices::datagramPort() const
{
    return m_udpPort;
}

QList<QByteArray> SimServices::datagrams() const
{
    std::lock_guard lock(m_mutex);
    return m_datagrams;
}

void SimServices::echoLoop()
{
    // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
    char buffer[65536];
    while (!m_stopEcho) {
        pollfd waiting{m_udpFd, POLLIN, 0};
        // The 50 ms limit bounds how long a stop waits on an idle socket; a timeout and an error
        // both go back to the flag.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t n = ::recvfrom(m_udpFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&sender), &length);
        if (n < 0)
            continue;
        {
            // The datagram is kept before it is sent back, so a client that has its echo will find
            // it in datagrams(). The lock is released before sending.
            std::lock_guard lock(m_mutex);
            m_datagrams.append(QByteArray(buffer, n));
        }
        ::sendto(m_udpFd, buffer, size_t(n), 0, reinterpret_cast<sockaddr *>(&sender), length);
    }
}

} // namespace drovel::sim
