/*
 * Turns a character's diff result into a readable sentence, adding the offset only for the two
 * moved kinds.
 */
#include "widgets/VzCharacterDiffResult.h"

namespace drovel {

QString VzCharacterDiffResult::debugDescription() const
{
    switch (m_kind) {
    case Kind::move:
        return QStringLiteral("The character is MOVED to %1.").arg(m_offset);
    case Kind::moveAndAdd:
        return QStringLiteral("The character is MOVED to %1 and a new character is ADDED.").arg(m_offset);
    case Kind::same:
        return QStringLiteral("The character is unchanged.");
    case Kind::add:
        return QStringLiteral("A new character is ADDED.");
    case Kind::deleted:
        return QStringLiteral("The character is DELETED.");
    case Kind::replace:
        // Leaves the switch for the shared return at the end, so the function returns a value on
        // every path.
        break;
    }
    return QStringLiteral("The character is REPLACED with a new character.");
}

} // namespace drovel
