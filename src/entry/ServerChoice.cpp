/*
 * Keeps two settings in memory for the whole process behind static accessors; a restart brings the
 * defaults back.
 */
#include "entry/ServerChoice.h"

#include "kit/core/Shared.h"

namespace drovel {
namespace {
struct Values {
    QString customServerAddress = ServerChoice::initialCustomServerAddress;
    bool showSignupOption = false;
};

Values &values()
{
    // Made on first use and never deleted. The reset hook assigns defaults into the same object
    // and calls values() itself, so it must not run during this initialisation.
    static Values *v = [] {
        auto *made = new Values;
        kit::Shared::registerReset([] { values() = Values{}; });
        return made;
    }();
    return *v;
}
} // namespace

QString ServerChoice::customServerAddress()
{
    return values().customServerAddress;
}

void ServerChoice::setCustomServerAddress(const QString &address)
{
    values().customServerAddress = address;
}

bool ServerChoice::showSignupOption()
{
    return values().showSignupOption;
}

void ServerChoice::setShowSignupOption(bool show)
{
    values().showSignupOption = show;
}

} // namespace drovel
