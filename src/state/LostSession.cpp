/*
 * Remembers the session epoch current when a lost session ended, and compares it with the epoch of
 * the moment.
 */
#include "state/LostSession.h"

#include "state/SessionEpoch.h"

#include "kit/core/Shared.h"

#include <optional>

namespace drovel {
namespace {
std::optional<quint64> endedAt;
} // namespace

void LostSession::ended()
{
    static const bool registered = [] {
        kit::Shared::registerReset([] { endedAt.reset(); });
        return true;
    }();
    (void)registered;
    endedAt = SessionEpoch::current();
}

void LostSession::reset()
{
    endedAt.reset();
}

bool LostSession::endedAlready()
{
    // With nothing remembered this is false, since an empty optional equals no number.
    return endedAt == SessionEpoch::current();
}

} // namespace drovel
