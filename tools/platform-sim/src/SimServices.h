#pragma once
#include "SimFaceCompare.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace drovel::sim {

struct RecordedRequest;

// Rebuilds a request's Signature Version 4 from what arrived, the way the services do; `secretFor`
// gives the secret of an access key id (empty when it is unknown). `why` tells a refusal.
bool signatureHolds(const RecordedRequest &r, const std::function<QString(const QString &)> &secretFor, QString *why);

// What the stand-in keeps for the web services beside the platform's API: the storage bucket with
// the credentials it accepts, the directions service's client signing key, and a datagram echo.
class SimServices {
public:
    // Test credentials of the stand-in only; they protect nothing.
    static const QString storageAccessKeyId;
    static const QString storageSecretKey;
    static const QString directionsSigningKey; // URL-safe base64

    struct StoredObject {
        QByteArray body;
        QByteArray contentType;
        QByteArray contentDisposition;
        QByteArray acl;
    };

    SimServices();
    ~SimServices();
    SimServices(const SimServices &) = delete;
    SimServices &operator=(const SimServices &) = delete;

    void setStorageCredentials(const QString &accessKeyId, const QString &secretKey);
    // The secret of a known key id; empty for an unknown one.
    QString storageSecret(const QString &accessKeyId) const;
    // Objects by "bucket/key", the key decoded.
    void storeObject(const QString &name, const StoredObject &object);
    std::optional<StoredObject> object(const QString &name) const;
    QStringList objectNames() const;

    // The days the heat map was asked for ("start_date"), oldest first.
    void recordHeatMapDay(const QString &day);
    QStringList heatMapDays() const;

    // The face-comparison service: the similarity it answers and the credentials it accepts.
    SimFaceCompare &faceCompare() { return m_faceCompare; }

    // Listens on 127.0.0.1 (port 0: any free one); each datagram is kept and sent back to its sender.
    bool startDatagramEcho(quint16 port = 0);
    void stopDatagramEcho();
    quint16 datagramPort() const;
    QList<QByteArray> datagrams() const;

private:
    void echoLoop();

    mutable std::mutex m_mutex;
    QMap<QString, QString> m_credentials;
    QMap<QString, StoredObject> m_objects;
    QList<QByteArray> m_datagrams;
    QStringList m_heatMapDays;
    SimFaceCompare m_faceCompare;
    int m_udpFd = -1;
    quint16 m_udpPort = 0;
    std::atomic<bool> m_stopEcho{false};
    std::thread m_echo;
};

} // namespace drovel::sim
