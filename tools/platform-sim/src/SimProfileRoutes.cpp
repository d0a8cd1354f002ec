// The agent's own profile: edits and photo ("edit_profile_information2"), the sign-up details
// ("view_signup_fleet") and the log-out ("fleet_logout").
#include "PlatformSim.h"
#include "SimProfile.h"

#include <QHash>
#include <mutex>

namespace drovel::sim {

// Shared by the route handlers and the SimProfile handles; its fields are touched only with its
// mutex held. Profiles and photos are keyed by access token.
struct SimProfile::State {
    mutable std::mutex mutex;
    QHash<QString, QJsonObject> profiles;
    QHash<QString, QPair<QByteArray, QByteArray>> photos;
    // Only appended to: the index is part of an address already handed out, so removing or
    // reordering entries would make old addresses show another picture.
    QList<QPair<QByteArray, QByteArray>> served; // "profile_pictures/<index>.jpg"
    // Used once: the next accepted edit takes it and leaves it empty.
    std::optional<QString> newToken;
};

namespace {
// Guards the map of states only; what is inside a state has its own mutex.
std::mutex registryMutex;
// The key is the simulator's address, which a later simulator may get again; profileRoutes()
// therefore replaces the entry instead of reusing it.
QHash<const PlatformSim *, std::shared_ptr<SimProfile::State>> &registry()
{
    static QHash<const PlatformSim *, std::shared_ptr<SimProfile::State>> states;
    return states;
}

SimReply reply(int status, const QString &message, const QJsonObject &data = {})
{
    return SimReply::json({{"status", status}, {"message", message}, {"data", data}});
}

struct FilePart {
    QByteArray contentType;
    QByteArray bytes;
};

// The file part of a multipart form with this field name.
std::optional<FilePart> filePart(const RecordedRequest &r, const QByteArray &fieldName)
{
    // Anything but a multipart form with a boundary gives no file, and editProfile() then reads
    // the request as plain fields.
    const QByteArray contentType = r.header("Content-Type");
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.startsWith("multipart/form-data") || at < 0)
        return std::nullopt;
    // "boundary=" is 9 characters long, and in the body the boundary follows two dashes:
    // "boundary=abc" is searched for as "--abc".
    const QByteArray delimiter = "--" + contentType.mid(at + 9).trimmed();
    qsizetype pos = r.body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        const qsizetype next = r.body.indexOf("\r\n" + delimiter, start);
        // Two dashes right after the delimiter close the form, and a part with no delimiter after
        // it is cut short; both end the search.
        if (r.body.mid(start, 2) == "--" || next < 0)
            break;
        // Skips the line break after the delimiter and stops before the one ahead of the next.
        // With start 50 and next 200 it takes 148 bytes from 52.
        const QByteArray part = r.body.mid(start + 2, next - start - 2);
        const qsizetype split = part.indexOf("\r\n\r\n");
        // A part without a blank line gets an empty head and cannot match, so split + 4 is only
        // used with a real position.
        const QByteArray head = split >= 0 ? part.left(split) : QByteArray();
        if (head.contains("name=\"" + fieldName + "\"") && head.contains("filename=")) {
            FilePart file{"application/octet-stream", part.mid(split + 4)};
            // Splitting at '\n' leaves a '\r' that trimmed() removes. Without a type line the
            // default stays, which editProfile() refuses as no image.
            for (const QByteArray &line : head.split('\n'))
                if (line.trimmed().toLower().startsWith("content-type:"))
                    file.contentType = line.mid(line.indexOf(':') + 1).trimmed();
            return file;
        }
        // next points at the line break, so 2 further is the delimiter itself, where the loop
        // expects pos.
        pos = next + 2;
    }
    return std::nullopt;
}

// Uses the host the client itself called, so the photo's address leads back the same way.
QString baseAddress(const RecordedRequest &r)
{
    return QStringLiteral("http://%1/").arg(QString::fromLatin1(r.header("Host")));
}

// Holds the lock throughout, so two edits cannot both take the new token. A request with a photo
// stores only the photo, not its other fields. A refused picture returns before the token swap,
// leaving the new token for the next accepted edit.
SimReply editProfile(const std::shared_ptr<SimProfile::State> &state, const RecordedRequest &r, PlatformSim &sim)
{
    const QString token = r.parameters.value(QStringLiteral("access_token")).toString();
    QJsonObject data;
    std::lock_guard lock(state->mutex);
    if (const auto photo = filePart(r, "fleet_image")) {
        if (!photo->contentType.startsWith("image/"))
            return reply(400, QStringLiteral("The picture is not an image"));
        // The agent's latest photo is replaced while the served list grows, so the first photo
        // stays at "profile_pictures/0.jpg" after a second one gets index 1.
        state->photos.insert(token, {photo->bytes, photo->contentType});
        state->served.append({photo->bytes, photo->contentType});
        data.insert(QStringLiteral("fleetImage"),
                    baseAddress(r) + QStringLiteral("profile_pictures/%1.jpg").arg(state->served.size() - 1));
    } else {
        // Starts from the kept edits, so keys missing from this request keep their earlier values.
        QJsonObject kept = state->profiles.value(token);
        for (const char *key : {"username", "first_name", "last_name", "phone", "team", "tags", "transport_type", "transport_desc",
                                "license", "color", "timezone"})
            if (r.parameters.contains(QLatin1String(key)))
                kept.insert(QLatin1String(key), r.parameters.value(QLatin1String(key)));
        state->profiles.insert(token, kept);
    }
    if (state->newToken) {
        const QString next = *std::exchange(state->newToken, std::nullopt);
        sim.issueToken(next);
        sim.revokeToken(token);
        // Comes after the edit is stored, so this change moves too and profile() finds it under
        // the new token.
        state->profiles.insert(next, state->profiles.take(token));
        data.insert(QStringLiteral("access_token"), next);
    }
    return reply(200, QStringLiteral("Profile updated successfully"), data);
}

SimReply servePicture(const std::shared_ptr<SimProfile::State> &state, const RecordedRequest &r)
{
    bool ok = false;
    // "profile_pictures/3.jpg" gives "3.jpg", then "3", then 3; the extension is not checked.
    const int index = r.path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0).toInt(&ok);
    std::lock_guard lock(state->mutex);
    if (!ok || index < 0 || index >= state->served.size())
        return SimReply{404, "Not found", "text/plain"};
    return SimReply{200, state->served.at(index).first, state->served.at(index).second};
}
} // namespace

// Makes a state if none is registered yet. profileRoutes() registers a new one, so a handle taken
// before it runs keeps the old state and does not see what the routes store.
SimProfile SimProfile::of(const PlatformSim &sim)
{
    std::lock_guard lock(registryMutex);
    auto &state = registry()[&sim];
    if (!state)
        state = std::make_shared<State>();
    return SimProfile(state);
}

// Returns a copy, so the caller needs no lock. An edit without known keys still gives an empty
// object, not an absent one.
std::optional<QJsonObject> SimProfile::profile(const QString &accessToken) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->profiles.constFind(accessToken);
    return found == m_state->profiles.cend() ? std::nullopt : std::optional<QJsonObject>(*found);
}

std::optional<QPair<QByteArray, QByteArray>> SimProfile::photo(const QString &accessToken) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->photos.constFind(accessToken);
    return found == m_state->photos.cend() ? std::nullopt : std::optional<QPair<QByteArray, QByteArray>>(*found);
}

// A second call before an accepted edit replaces the first token.
void SimProfile::setNewAccessToken(const QString &token)
{
    std::lock_guard lock(m_state->mutex);
    m_state->newToken = token;
}

QList<PlatformSim::Route> profileRoutes(const PlatformSim &sim)
{
    auto state = std::make_shared<SimProfile::State>();
    {
        std::lock_guard lock(registryMutex);
        registry().insert(&sim, state);
    }
    const QString post = QStringLiteral("POST");
    return {
        {QStringLiteral("edit_profile_information2"), post, {}, true,
         [state](const RecordedRequest &r, PlatformSim &s) { return editProfile(state, r, s); }},
        // The sign-up details name the token "fleet_access_token"; it is checked here.
        {QStringLiteral("view_signup_fleet"), post, {QStringLiteral("fleet_id"), QStringLiteral("mobile_device")}, false,
         [](const RecordedRequest &r, PlatformSim &s) {
             if (!s.isValidToken(r.parameters.value(QStringLiteral("fleet_access_token")).toString()))
                 return reply(101, QStringLiteral("Session expired"));
             return SimReply::json(s.readFixture(QStringLiteral("signup_fleet.json")));
         }},
        {QStringLiteral("fleet_logout"), post, {}, true,
         [](const RecordedRequest &r, PlatformSim &s) {
             // Only the token is revoked; the edits and photos kept under it remain readable
             // through SimProfile.
             s.revokeToken(r.parameters.value(QStringLiteral("access_token")).toString());
             return SimReply::json(s.readFixture(QStringLiteral("ok.json")));
         }},
        {QStringLiteral("profile_pictures/*"), QStringLiteral("GET"), {}, false,
         [state](const RecordedRequest &r, PlatformSim &) { return servePicture(state, r); }},
    };
}

} // namespace drovel::sim
