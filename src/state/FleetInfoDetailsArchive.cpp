#include "state/FleetInfoDetails.h"

#include "state/AssignedTeamDetails.h"
#include "state/FleetActions.h"
#include "model/ArchiveSupport.h"
#include "model/RecordField.h"
#include "state/SessionSecrets.h"

namespace drovel {

namespace {
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QCborValue integersValue(const QList<qint64> &list)
{
    QCborArray a;
    for (const qint64 n : list)
        a.append(n);
    return a;
}

// A list of whole numbers only; any other element refuses the whole list.
std::optional<QList<qint64>> integers(const QCborValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> out;
    for (const auto &e : value.toArray()) {
        if (!e.isInteger())
            return std::nullopt;
        out << e.toInteger();
    }
    return out;
}

// Rights by action type; any key that is not a whole number, or value that is not a record,
// refuses the whole map.
std::optional<QMap<qint64, std::shared_ptr<FleetActions>>> decodeActions(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    QMap<qint64, std::shared_ptr<FleetActions>> out;
    const QCborMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it.key().isInteger() || !archive::isRecord<FleetActions>(it.value()))
            return std::nullopt;
        out.insert(it.key().toInteger(), std::make_shared<FleetActions>(kit::KeyedUnarchiver(it.value().toMap())));
    }
    return out;
}
} // namespace

QByteArray FleetInfoDetails::archivedData() const
{
    return archive::record(*this).toCbor();
}

std::shared_ptr<FleetInfoDetails> FleetInfoDetails::fromArchivedData(const QByteArray &data)
{
    const kit::KeyedUnarchiver coder(data);
    if (!coder.isValid() || coder.decodeString(archive::classKey) != archiveClass())
        return nullptr;
    return std::make_shared<FleetInfoDetails>(coder);
}

// The session's secrets (access token, chat token) and the password are left out: the secrets
// live in the secure store, the password is never kept. Map-provider and storage settings, the
// payout account, the side menu's pages and the date formats are not archived either: a restored
// profile holds their defaults until the next log-in.
void FleetInfoDetails::encode(kit::KeyedArchiver &coder) const
{
    record::encode(*this, coder, fields());
    coder.encode(key("teams"), teams ? archive::record(*teams) : archive::null());
    encodeTaxiRides(coder);
    encodeSignupTemplate(coder);
    coder.encode(key("rightsArrayType"), integersValue(rightsArrayType));
    QCborMap actions;
    for (auto it = fleetActions.begin(); it != fleetActions.end(); ++it)
        if (it.value())
            actions.insert(it.key(), archive::record(*it.value()));
    coder.encode(key("fleetActions"), QCborValue(actions));
}

FleetInfoDetails::FleetInfoDetails(const kit::KeyedUnarchiver &c)
{
    resetToDefaults();
    record::decode(*this, c, fields());
    const QString token = SessionSecrets::accessToken();
    accessToken = token.isEmpty() ? Text() : Text(token);
    murmo_token = SessionSecrets::chatToken();
    password.reset();
    teams = archive::nestedRecord<AssignedTeamDetails>(c, key("teams"));
    decodeTaskRecords(c);
    rightsArrayType = integers(c.decodeValue(key("rightsArrayType"))).value_or(QList<qint64>());
    fleetActions = decodeActions(c.decodeValue(key("fleetActions"))).value_or(QMap<qint64, std::shared_ptr<FleetActions>>());
}

} // namespace drovel
