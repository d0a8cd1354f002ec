#pragma once
#include <QSize>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kit {

// What the system asks of the device it runs on. Tests set any of it.
class Device {
public:
    enum class Idiom { Phone, Pad };
    // Provisional: notifications arrive quietly, without the agent having allowed them.
    enum class NotificationPermission { NotDetermined, Denied, Authorized, Provisional };
    struct Language {
        QString language; // "pt"
        QString script;   // "Hant", may be empty
        QString region;   // "BR", may be empty
    };

    static Idiom idiom();
    static bool isPad() { return idiom() == Idiom::Pad; }
    static QString systemVersion();
    static QString name();
    static QString model();
    // 0..1, or -1 when unknown: the level set for tests and the demo, else the first battery of the
    // power-supply class in sysfs (read at most once a minute).
    static double batteryLevel();
    // The device's preferred language, absent when it reports none.
    static std::optional<Language> preferredLanguage();
    // ISO country of the SIM carrier; empty without one.
    static QString carrierCountryCode();
    // The SIM carrier's mobile network code; absent without a carrier (always, on a desktop).
    static std::optional<QString> carrierNetworkCode();
    // The screen size in points: a phone of 375 x 812 by default, a pad of 768 x 1024.
    static QSize screenSize();
    static NotificationPermission notificationPermission();
    // Asks the notification centre for the permission; as on the platform, the answer comes later on
    // the centre's own queue, never on the caller's thread.
    static void requestNotificationPermission(std::function<void(NotificationPermission)> answer);
    // Blocks until the notification centre has answered every request so far (tests).
    static void waitForNotificationCenter();
    static void vibrate();
    static int vibrationCount();
    // A system sound by its id (1114: a scanner's beep). There is no sound here: plays are recorded.
    static void playSystemSound(int soundId);
    static QList<int> playedSystemSounds();

    // Test and demo settings; reset() restores the defaults.
    static void setIdiom(Idiom idiom);
    static void setScreenSize(QSize size);
    static void setPreferredLanguage(std::optional<Language> language);
    static void setBatteryLevel(std::optional<double> level);
    // Where the power-supply class is read ("/sys/class/power_supply"); tests point it elsewhere.
    static void setPowerSupplyFolder(const QString &folder);
    static void setNotificationPermission(NotificationPermission permission);
    static void setCarrierCountryCode(const QString &code);
    static void setCarrierNetworkCode(std::optional<QString> code);
    static void reset();
};

} // namespace kit
