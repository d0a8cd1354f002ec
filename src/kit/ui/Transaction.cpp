#include "kit/ui/Transaction.h"

#include <vector>

namespace kit {
namespace {
// Durations of the open transactions, innermost last.
std::vector<double> &open()
{
    static std::vector<double> stack;
    return stack;
}
} // namespace

void Transaction::begin()
{
    open().push_back(animationDuration()); // a nested transaction starts from the enclosing one
}

void Transaction::commit()
{
    if (!open().empty())
        open().pop_back();
}

double Transaction::animationDuration()
{
    return open().empty() ? defaultAnimationDuration : open().back();
}

void Transaction::setAnimationDuration(double seconds)
{
    if (!open().empty())
        open().back() = seconds;
}

} // namespace kit
