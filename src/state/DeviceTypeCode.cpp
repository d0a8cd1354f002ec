/*
 * Keeps one process-wide text behind a mutex, handing out copies and restoring the initial text on
 * a registered reset.
 */
#include "state/DeviceTypeCode.h"

#include "kit/Shared.h"

#include <mutex>

namespace drovel {
namespace {
const QString kInitial = QStringLiteral("3");

struct Code {
    std::mutex mutex;
    QString value = kInitial;
};

Code &code()
{
    static Code *c = [] {
        auto *made = new Code;
        // The callback calls code() again, so it must not run before this initialiser has
        // finished.
        kit::Shared::registerReset([] {
            std::lock_guard lock(code().mutex);
            code().value = kInitial;
        });
        return made;
    }();
    return *c;
}
} // namespace

QString deviceTypeCode()
{
    std::lock_guard lock(code().mutex);
    return code().value;
}

void setDeviceTypeCode(const QString &value)
{
    std::lock_guard lock(code().mutex);
    code().value = value;
}

} // namespace drovel
