#pragma once

namespace drovel {

// How the host interface starts the start-up scene once it has set the scene's log-in data.
class InitializeFramework {
public:
    virtual ~InitializeFramework() = default;
    // Log-in by login id and API key ("v2/fleetLoginViaSdk"), at once.
    virtual void startLogin() = 0;
    // Log-in with the stored access token ("fleet_access_token_login") after the first location fix,
    // or an offline start from the cached agent record.
    virtual void resumeLogin() = 0;
};

} // namespace drovel
