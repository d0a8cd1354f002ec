// The walk's moments on roads that wait and resume across a session's end.
#include "Walk.h"

namespace drovel::test {

bool Walk::statusWhilePassThenEnd()
{
    return false;
}

bool Walk::refreshAcrossEnd()
{
    return false;
}

} // namespace drovel::test
