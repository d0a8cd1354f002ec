#pragma once

namespace drovel {

// What the keyword header tells the filter sheet: the keyword's editing began or ended.
class KeyWordSectionHeaderDelegate {
public:
    virtual ~KeyWordSectionHeaderDelegate() = default;
    virtual void keywordEditingDidBegin() = 0;
    virtual void keywordEditingDidEnd() = 0;
};

} // namespace drovel
