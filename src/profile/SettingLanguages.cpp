/*
 * Picks the language code the app may store and the list entry to show first, with English as the
 * fallback when nothing else fits.
 */
#include "profile/SettingLanguages.h"

#include <QJsonObject>

namespace drovel {

namespace {

// Passes ASCII letters, digits, "-" and "_", so "pt-BR" is accepted and "../en" is not. An empty
// or over-long code fails before the loop.
bool isLanguageTag(const QString &code)
{
    if (code.isEmpty() || code.size() > SettingLanguages::maximumCodeLength)
        return false;
    for (const QChar c : code) {
        const bool asciiLetterOrDigit = c.unicode() < 128 && c.isLetterOrNumber();
        if (!asciiLetterOrDigit && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

int indexOfCode(const QList<AllSupportedLanguages> &languages, const QString &code)
{
    for (int i = 0; i < languages.size(); ++i)
        if (languages.at(i).code == code)
            return int(i);
    return -1;
}

} // namespace

QString SettingLanguages::safeLanguageCode(const QString &code)
{
    // The shape is checked first, so a malformed code never reaches the dictionary lookup.
    if (isLanguageTag(code) && CustomDictionaries::isSupportedLanguageCode(code))
        return code;
    return QStringLiteral("en");
}

AllSupportedLanguages SettingLanguages::english()
{
    return AllSupportedLanguages(QJsonObject{{QStringLiteral("code"), QStringLiteral("en")},
                                             {QStringLiteral("local_name"), QStringLiteral("English")},
                                             {QStringLiteral("name"), QStringLiteral("English")}});
}

int SettingLanguages::shownLanguageIndex(QList<AllSupportedLanguages> &languages, const QString &appCode)
{
    int index = indexOfCode(languages, appCode);
    if (index < 0)
        index = indexOfCode(languages, QStringLiteral("en"));
    if (index < 0) {
        languages.insert(0, english());
        index = 0;
    }
    return index;
}

void SettingLanguages::moveAppLanguageFirst(QList<AllSupportedLanguages> &languages, const QString &appCode)
{
    // shownLanguageIndex may insert English, so the list has at least one entry by the time move
    // runs. With fr, en, de and the app code "de", the index is 2 and the list becomes de, fr, en.
    languages.move(shownLanguageIndex(languages, appCode), 0);
}

QString SettingLanguages::shownName(const AllSupportedLanguages &language)
{
    return language.localName.isEmpty() ? language.name : language.localName;
}

} // namespace drovel
