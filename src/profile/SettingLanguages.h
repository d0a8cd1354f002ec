#pragma once
#include "util/CustomDictionaries.h"

#include <QList>
#include <QString>

namespace drovel {

// The settings screen's language rules: which code from the platform may become the app
// language, and which entry of the platform's list the screen shows and offers first.
class SettingLanguages {
public:
    static constexpr int maximumCodeLength = 16;

    // The code as the app may store it: a language tag (letters, digits, "-" or "_", at most 16
    // characters) of a language the app offers; anything else is "en". The code later names a
    // strings table, so nothing else may pass.
    static QString safeLanguageCode(const QString &code);
    // {"code": "en", "local_name": "English", "name": "English"}.
    static AllSupportedLanguages english();
    // The index of the entry for the app language, else of the "en" entry; without either, an
    // English entry is inserted at 0 and 0 is returned.
    static int shownLanguageIndex(QList<AllSupportedLanguages> &languages, const QString &appCode);
    // Moves the app language's entry to the front, else the "en" entry, else inserts English there.
    static void moveAppLanguageFirst(QList<AllSupportedLanguages> &languages, const QString &appCode);
    // What a row shows for an entry: its local name, or its name when that is empty.
    static QString shownName(const AllSupportedLanguages &language);
};

} // namespace drovel
