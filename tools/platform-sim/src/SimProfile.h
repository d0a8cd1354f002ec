#pragma once
#include "PlatformSim.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace drovel::sim {

// What the stand-in keeps of the agents' profiles, one per PlatformSim: the edits
// "edit_profile_information2" accepted (by access token) and the photos it received, served back
// under "profile_pictures/". Any thread.
class SimProfile {
public:
    struct State;

    static SimProfile of(const PlatformSim &sim);

    // The kept edits ("username", "first_name", "last_name", "phone", "team", "tags"); absent
    // before any.
    std::optional<QJsonObject> profile(const QString &accessToken) const;
    // The last photo received for the agent: its bytes and the part's content type.
    std::optional<QPair<QByteArray, QByteArray>> photo(const QString &accessToken) const;
    // The next accepted edit hands out this token in its "data" and revokes the one it came with.
    void setNewAccessToken(const QString &token);

    explicit SimProfile(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

// "edit_profile_information2" (JSON or a multipart form with the part "fleet_image"),
// "view_signup_fleet" (data/signup_fleet.json for a known "fleet_access_token", else 101),
// "fleet_logout" (revokes the token) and "profile_pictures/*".
QList<PlatformSim::Route> profileRoutes(const PlatformSim &sim);

} // namespace drovel::sim
