/*
 * Hands out the task reader's settings by calling a replaceable source on each request, or gives
 * defaults while none is installed.
 */
#include "model/TaskReadingSettings.h"

namespace drovel {
namespace {
TaskReadingSettings::Source &source()
{
    static TaskReadingSettings::Source s;
    return s;
}
} // namespace

TaskReadingSettings TaskReadingSettings::current()
{
    return source() ? source()() : TaskReadingSettings();
}

void TaskReadingSettings::setSource(Source s)
{
    source() = std::move(s);
}

} // namespace drovel
