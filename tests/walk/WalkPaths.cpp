// The walk's steps toward the task's request paths it has not sent yet.
#include "Walk.h"

namespace drovel::test {

bool Walk::reachUnsentTaskPath()
{
    return false;
}

} // namespace drovel::test
