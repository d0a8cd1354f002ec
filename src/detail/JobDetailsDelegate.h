#pragma once
#include "state/Constants.h"

#include <QPoint>
#include <optional>
#include <QString>

namespace drovel {

class CustomFields;

// What the detail sheet asks of its owner, the task detail screen. The two fields are the owner's,
// kept up to date by the sheet: the table's position before a signature pad covers it, and the
// document field being picked for.
class JobDetailsDelegate {
public:
    virtual ~JobDetailsDelegate() = default;

    QPoint lastContentOffset;
    int docIndex = 0;

    virtual void toggleDetailSheet() = 0;
    virtual void moveSheetForCaptureView() = 0;
    virtual void showSignatureView(ImageType type, int index) = 0;
    virtual void showAudioRecorder(int fieldIndex) = 0;
    virtual void imageHeaderAction(ImageType type, int tag) = 0;
    virtual void showNoInternetView() = 0;
    virtual void openDocumentMenu(int fieldIndex) = 0;
    virtual void toggleCheckboxField(int fieldIndex, bool selected) = 0;
    // Saves a checklist field after one of its items was ticked or unticked.
    virtual void updateChecklistField(int fieldIndex, int row) = 0;
    virtual void presentTaskTableController(int fieldIndex) = 0;
    virtual void showTaskEarnings() = 0;
    virtual void showImagesPreview(int itemIndex, int fieldIndex, ImageType type) = 0;
    virtual void confirmImageDelete(int imageIndex) = 0;
    virtual void deleteImageActionFromCustomField(int itemIndex, int fieldIndex, ImageType type) = 0;
    virtual void showCustomDatePicker(CustomFields &field, int fieldIndex) = 0;
    virtual void openDropdownFieldAfterDelay(int fieldIndex) = 0;
    virtual void callTelephoneField(const QString &number, int fieldIndex) = 0;
    virtual void composeMail(const QString &address) = 0;
    virtual void saveTextCustomField(int fieldIndex, const QString &value, std::optional<int> rowIndex,
                                     const QString &kind) = 0;
    virtual void saveNotesCustomField(int fieldIndex, const QString &text) = 0;
};

} // namespace drovel
