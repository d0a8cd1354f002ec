/*
 * Pairs the characters of an old and a new text and gives each position of the longer one a
 * result: kept, moved, replaced, deleted or added. The text overload splits both into composed
 * grapheme clusters and hands them to the list overload, which does the pairing.
 */
#include "widgets/CharacterDiff.h"

#include "util/TextHelpers.h"

namespace drovel {

QStringList graphemes(const QString &text)
{
    return graphemeClusters(text.normalized(QString::NormalizationForm_C));
}

// Old "abc" to new "bcd": a has no match and gives replace; b and c each move by -1, marking
// positions 0 and 1 in skipDrawingResults.
CharacterDiff diffWith(const QStringList &l, const std::optional<QStringList> &newCharacters)
{
    CharacterDiff diff;
    const qsizetype m = l.size();
    if (!newCharacters) {
        diff.results = QList<VzCharacterDiffResult>(m, VzCharacterDiffResult::deleted());
        diff.skipDrawingResults = QList<bool>(m, false);
        return diff;
    }
    const QStringList &r = *newCharacters;
    const qsizetype n = r.size();
    const qsizetype k = std::max(m, n);
    diff.results = QList<VzCharacterDiffResult>(k, VzCharacterDiffResult::add());
    diff.skipDrawingResults = QList<bool>(k, false);
    // New characters already taken, so a repeated letter pairs once: "aa" to "a" gives same, then
    // deleted.
    QList<qsizetype> claimed;
    for (qsizetype i = 0; i < k; ++i) {
        if (i > m - 1)
            continue;
        bool found = false;
        for (qsizetype j = 0; j < n; ++j) {
            if (claimed.contains(j) || r[j] != l[i])
                continue;
            claimed.append(j);
            if (j == i) {
                diff.results[i] = VzCharacterDiffResult::same();
            } else {
                const qint64 offset = j - i;
                // moveAndAdd while the new text also has a character at i; past its end the old
                // one just leaves.
                diff.results[i] = i <= n - 1 ? VzCharacterDiffResult::moveAndAdd(offset) : VzCharacterDiffResult::move(offset);
                diff.skipDrawingResults[j] = true;
            }
            found = true;
            break;
        }
        if (!found)
            diff.results[i] = i < n - 1 ? VzCharacterDiffResult::replace() : VzCharacterDiffResult::deleted();
    }
    return diff;
}

CharacterDiff diffWith(const QString &oldText, const std::optional<QString> &newText)
{
    return diffWith(graphemes(oldText), newText ? std::optional<QStringList>(graphemes(*newText)) : std::nullopt);
}

} // namespace drovel
