#pragma once
#include <QString>
#include <QtGlobal>

namespace drovel {

// How the searchable list picker ends, told to the screen that opened it.
class TemplateControllerDelegate {
public:
    virtual ~TemplateControllerDelegate() = default;
    // value: the chosen text, empty when the sheet closed without a choice (then isCancelled, unless
    // the picker may empty the field); tag and typeForCountryOrCurreny: the opener's, unchanged;
    // index: the chosen row as shown, 0 when nothing was chosen.
    virtual void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 typeForCountryOrCurreny,
                               int index) = 0;
};

} // namespace drovel
