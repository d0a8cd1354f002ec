#pragma once
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace drovel {

// One language of the platform's language list (settings screen).
class AllSupportedLanguages {
public:
    explicit AllSupportedLanguages(const QJsonObject &dictionary);

    QString code;
    QString name;
    QString localName;
};

// Fixed reference tables, built once on first use and never changed.
class CustomDictionaries {
public:
    // Display name -> language code of the languages the app offers.
    static const QMap<QString, QString> &languageCodes();
    // ISO country code -> international dial code (without "+").
    static const QMap<QString, QString> &countryDialCodes();
    // The display name whose code is `code`, if any.
    static std::optional<QString> languageName(const QString &code);
    static bool isSupportedLanguageCode(const QString &code);
};

// A country of the sign-up form's picker.
struct RegionLocale {
    QString countryCode;
    QString countryName;

    // Every ISO region in code order, named in the device's current language.
    static QList<RegionLocale> locales();
};

// The ISO country of the SIM's carrier, or empty text.
QString carrierCountryCode();

} // namespace drovel
