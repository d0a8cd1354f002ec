#pragma once
#include <QString>
#include <QtGlobal>

namespace drovel {

// What became of the character at one position when a text changed.
class VzCharacterDiffResult {
public:
    enum class Kind {
        move,       // found at position + offset; the new text ends before this position
        moveAndAdd, // found at position + offset; the new text has a character here
        same,       // found at the same position
        add,        // beyond the old text's end
        deleted,    // not found, from the new text's last character on (or no new text)
        replace,    // not found, before the new text's last character
    };

    static VzCharacterDiffResult move(qint64 offset) { return {Kind::move, offset}; }
    static VzCharacterDiffResult moveAndAdd(qint64 offset) { return {Kind::moveAndAdd, offset}; }
    static VzCharacterDiffResult same() { return {Kind::same, 0}; }
    static VzCharacterDiffResult add() { return {Kind::add, 0}; }
    static VzCharacterDiffResult deleted() { return {Kind::deleted, 0}; }
    static VzCharacterDiffResult replace() { return {Kind::replace, 0}; }

    Kind kind() const { return m_kind; }
    // The travel of a moved character; 0 for the other kinds.
    qint64 offset() const { return m_offset; }
    bool operator==(const VzCharacterDiffResult &other) const
    {
        return m_kind == other.m_kind && m_offset == other.m_offset;
    }
    QString debugDescription() const;

private:
    VzCharacterDiffResult(Kind kind, qint64 offset) : m_kind(kind), m_offset(offset) {}
    Kind m_kind;
    qint64 m_offset;
};

} // namespace drovel
