// The walk's moments on whose work is kept and what the day's list shows of it.
#include "Walk.h"

namespace drovel::test {

bool Walk::otherAgentAfterKeptWork()
{
    return false;
}

bool Walk::listBesideUnsentWork()
{
    return false;
}

bool Walk::offerTakenThenDayAgain()
{
    return false;
}

} // namespace drovel::test
