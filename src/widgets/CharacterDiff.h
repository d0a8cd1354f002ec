#pragma once
#include "widgets/VzCharacterDiffResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace drovel {

// The user-perceived characters (extended grapheme clusters) of a text, in canonical composed form,
// so that canonically equivalent characters compare equal.
QStringList graphemes(const QString &text);

struct CharacterDiff {
    QList<VzCharacterDiffResult> results;
    // True at a position of the new text to which an old character travels.
    QList<bool> skipDrawingResults;
};

// Position by position: each old character claims the first unclaimed equal character of the new
// text (greedy, not a minimal edit script); one result per position of the longer text. No new text
// deletes every old character.
CharacterDiff diffWith(const QStringList &oldCharacters, const std::optional<QStringList> &newCharacters);
CharacterDiff diffWith(const QString &oldText, const std::optional<QString> &newText);

} // namespace drovel
