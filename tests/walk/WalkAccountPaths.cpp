// The walk's steps toward the account's request paths it has not sent yet.
#include "Walk.h"

namespace drovel::test {

bool Walk::reachUnsentAccountPath()
{
    return false;
}

} // namespace drovel::test
