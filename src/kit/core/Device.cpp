/*
 * Answers questions about the device from one process-wide state, where values set by tests or the
 * demo win over what the system reports. One mutex guards that state; it isn't recursive, so no
 * method may call another locking one while holding it. Battery files are read with the lock
 * released, and the reading is cached against Clock's time, so a manual clock governs its age.
 * Permission answers run on a serial queue of their own, outside the lock.
 */
#include "kit/core/Device.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Shared.h"

#include <QLocale>
#include <QSysInfo>
#include <atomic>
#include <mutex>

namespace kit {
namespace {
struct State {
    std::mutex mutex;
    Device::Idiom idiom = Device::Idiom::Phone;
    std::optional<QSize> screen;
    // Tells "set to no language" from "not set": only the second falls through to the system
    // locale.
    bool languageSet = false;
    std::optional<Device::Language> language;
    // A level set by hand; while present, neither the cache nor sysfs is consulted.
    std::optional<double> battery;
    QString powerSupplyFolder = QStringLiteral("/sys/class/power_supply");
    // The last sysfs reading and when it was taken: fixes ask for the level every second.
    std::optional<double> sysfsReading;
    // Clock milliseconds of the last reading; -1 means none is usable.
    qint64 sysfsReadAt = -1;
    Device::NotificationPermission permission = Device::NotificationPermission::NotDetermined;
    QString carrier;
    int vibrations = 0;
    QList<int> sounds;
    std::optional<QString> networkCode;
};
State &state()
{
    // Allocated once and never deleted, so threads still running at process exit can use it. The
    // first use also registers the reset hook.
    static State *s = [] {
        auto *st = new State;
        Shared::registerReset([] { Device::reset(); });
        return st;
    }();
    return *s;
}

constexpr qint64 kBatteryRereadMSecs = 60'000;

// The first battery that the power-supply class reports, as a fraction.
std::optional<double> sysfsBattery(const QString &folder)
{
    constexpr qint64 kLargestValue = 4096;
    for (const QString &entry : LocalFiles::listOutside(folder)) {
        const QString supply = folder + QLatin1Char('/') + entry;
        // An entry whose type can't be read counts as empty text and is skipped, as are mains
        // adapters and the like. Trimming removes the newline that sysfs puts after a value.
        if (LocalFiles::readOutside(supply + QStringLiteral("/type"), kLargestValue).value_or(QByteArray()).trimmed() != "Battery")
            continue;
        const std::optional<QByteArray> capacity = LocalFiles::readOutside(supply + QStringLiteral("/capacity"), kLargestValue);
        if (!capacity)
            continue;
        bool ok = false;
        const int percent = capacity->trimmed().toInt(&ok);
        // Clamped before scaling: "87" gives 0.87 and "130" gives 1.0. A battery whose capacity
        // isn't a number is passed over for the next entry.
        if (ok)
            return qBound(0, percent, 100) / 100.0;
    }
    return std::nullopt;
}
} // namespace

Device::Idiom Device::idiom()
{
    std::lock_guard lock(state().mutex);
    return state().idiom;
}

QString Device::systemVersion() { return QSysInfo::productVersion(); }
QString Device::name() { return QSysInfo::machineHostName(); }
QString Device::model() { return QSysInfo::prettyProductName(); }

double Device::batteryLevel()
{
    auto &s = state();
    QString folder;
    const qint64 now = Clock::nowMSecs();
    {
        std::lock_guard lock(s.mutex);
        if (s.battery)
            return *s.battery;
        // A reading taken at 100,000 ms serves until 159,999 and is renewed at 160,000. The last
        // test discards a reading from the future, which occurs when the clock is set back.
        // Finding no battery is cached as well, as -1.
        if (s.sysfsReadAt >= 0 && now - s.sysfsReadAt < kBatteryRereadMSecs && now >= s.sysfsReadAt)
            return s.sysfsReading.value_or(-1.0);
        folder = s.powerSupplyFolder;
    }
    // Read without the lock so that slow file access doesn't hold up other callers; two threads
    // may therefore both read, and the later one to finish is kept.
    const std::optional<double> level = sysfsBattery(folder);
    std::lock_guard lock(s.mutex);
    s.sysfsReading = level;
    s.sysfsReadAt = now;
    return level.value_or(-1.0);
}

void Device::setPowerSupplyFolder(const QString &folder)
{
    std::lock_guard lock(state().mutex);
    state().powerSupplyFolder = folder;
    // Expires the cached reading, so the next call looks in the new folder instead of waiting out
    // the minute.
    state().sysfsReadAt = -1;
}

std::optional<Device::Language> Device::preferredLanguage()
{
    {
        std::lock_guard lock(state().mutex);
        if (state().languageSet)
            return state().language;
    }
    const QLocale system = QLocale::system();
    // The C locale names no real language, so it counts as the device reporting none.
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return std::nullopt;
    // The bcp47 name gives "pt-BR" or "zh-Hant-TW"; split it back into its parts.
    const QStringList parts = system.bcp47Name().split(QLatin1Char('-'));
    Language l;
    l.language = parts.value(0);
    // Parts are told apart by length: in "zh-Hant-TW", "Hant" has four letters and is the script,
    // "TW" has two and is the region. Three characters also fit a region, as in "es-419"; other
    // lengths are ignored.
    for (int i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4)
            l.script = parts[i];
        else if (parts[i].size() == 2 || parts[i].size() == 3)
            l.region = parts[i];
    }
    // The short name may leave out a region that is implied by the language, so it is taken from
    // the locale's territory instead.
    if (l.region.isEmpty() && system.territory() != QLocale::AnyTerritory)
        l.region = QLocale::territoryToCode(system.territory());
    return l;
}

QString Device::carrierCountryCode()
{
    std::lock_guard lock(state().mutex);
    return state().carrier;
}

QSize Device::screenSize()
{
    std::lock_guard lock(state().mutex);
    if (state().screen)
        return *state().screen;
    // Without an explicit size the screen follows the idiom, so switching to a pad changes this
    // answer too.
    return state().idiom == Idiom::Pad ? QSize(768, 1024) : QSize(375, 812);
}

Device::NotificationPermission Device::notificationPermission()
{
    std::lock_guard lock(state().mutex);
    return state().permission;
}

namespace {
// Made once and kept for the process: its worker must not be joined during static destruction.
SerialQueue &notificationCenterQueue()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("notification-center"));
    return *queue;
}
} // namespace

void Device::requestNotificationPermission(std::function<void(NotificationPermission)> answer)
{
    if (!answer)
        return;
    // The permission is read when the queue reaches the request, so a change made in between is
    // seen. Its lock is released before the answer runs, which leaves the answer free to call
    // Device. Asking doesn't itself change the permission.
    notificationCenterQueue().async([answer = std::move(answer)] { answer(notificationPermission()); });
}

void Device::waitForNotificationCenter()
{
    // Must not be called from within an answer: the queue is busy while one runs, so the wait
    // would never end.
    notificationCenterQueue().waitUntilIdle();
}

void Device::vibrate()
{
    std::lock_guard lock(state().mutex);
    ++state().vibrations;
}

int Device::vibrationCount()
{
    std::lock_guard lock(state().mutex);
    return state().vibrations;
}

void Device::playSystemSound(int soundId)
{
    std::lock_guard lock(state().mutex);
    state().sounds.append(soundId);
}

QList<int> Device::playedSystemSounds()
{
    std::lock_guard lock(state().mutex);
    return state().sounds;
}

void Device::setIdiom(Idiom idiom)
{
    std::lock_guard lock(state().mutex);
    state().idiom = idiom;
}

void Device::setScreenSize(QSize size)
{
    std::lock_guard lock(state().mutex);
    state().screen = size;
}

void Device::setPreferredLanguage(std::optional<Language> language)
{
    std::lock_guard lock(state().mutex);
    // Set even when the language is absent, which is how a test simulates a device that reports
    // none.
    state().languageSet = true;
    state().language = std::move(language);
}

void Device::setBatteryLevel(std::optional<double> level)
{
    std::lock_guard lock(state().mutex);
    // An absent level hands the answer back to sysfs, or to a cached reading that is still fresh.
    state().battery = level;
}

void Device::setNotificationPermission(NotificationPermission permission)
{
    std::lock_guard lock(state().mutex);
    state().permission = permission;
}

std::optional<QString> Device::carrierNetworkCode()
{
    std::lock_guard lock(state().mutex);
    return state().networkCode;
}

void Device::setCarrierNetworkCode(std::optional<QString> code)
{
    std::lock_guard lock(state().mutex);
    state().networkCode = std::move(code);
}

void Device::setCarrierCountryCode(const QString &code)
{
    std::lock_guard lock(state().mutex);
    state().carrier = code;
}

void Device::reset()
{
    // The state object itself stays and its fields are restored one by one, because the mutex in
    // it can't be replaced. A field added to State needs its default repeated here, or its value
    // leaks from one test into the next.
    auto &s = state();
    std::lock_guard lock(s.mutex);
    s.idiom = Idiom::Phone;
    s.screen.reset();
    s.languageSet = false;
    s.language.reset();
    s.battery.reset();
    s.powerSupplyFolder = QStringLiteral("/sys/class/power_supply");
    s.sysfsReading.reset();
    s.sysfsReadAt = -1;
    s.permission = NotificationPermission::NotDetermined;
    s.carrier.clear();
    s.networkCode.reset();
    s.vibrations = 0;
    s.sounds.clear();
}

} // namespace kit
