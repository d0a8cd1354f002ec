#pragma once
#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace drovel {

class DetailModel;

// The header of a detail-table section: a title, a button on the right (add, scan, arrow or
// checkbox by the section's kind), a red required mark, a green tick and two hairlines. Its
// configurators read the task in currentTask; updateAddButtonState has the last word on the button.
// Loaded from the nib "DetailHeaderView".
class DetailHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit DetailHeaderView(QWidget *parent = nullptr);
    // A header from the nib, on its grey background, its button untransformed and taking touches.
    static DetailHeaderView *instanceFromNib();
    // The title's font and its width in a header of this width (the required mark hidden): what a
    // title is measured with, without making a header.
    static QFont titleFont();
    static double titleWidth(double headerWidth);

    QLabel *headerLabel = nullptr;
    QPushButton *addButton = nullptr;
    QLabel *requiredLabel = nullptr;
    QPointer<QLabel> imgViewGreenTick;
    QWidget *topLine = nullptr;
    QWidget *bottomLine = nullptr;
    // 0 collapses the button.
    double buttonWidthConstraint = 35;
    double addButtonTrailing = 12;
    double headerLabelLeading = 16;
    double defaultButtonWidth = 35;
    TaskPtr currentTask;
    QPointer<DetailModel> model;
    // The bundle images the add button shows in its normal and selected states, "" for none.
    QString addButtonImage;
    QString addButtonSelectedImage;

    void setNotesHeader();
    void setBarcodeHeader();
    void setImagesHeader();
    void setSignatureHeader();
    void setCustomSignatureHeader(int index);
    void setInvoiceHeader(int number);
    void setEarningsHeader(int number);
    void setCustomFieldHeader(int index);
    void setCustomImageHeader(int index);
    void setTableHeader(int index);
    void setChecklistHeader(int index);
    void setDocumentHeader(int index);
    void setAudioHeader(int index);
    void setCustomBarcodeHeader(int index);
    void setBarcodeVerificationHeader(int index);
    void setCheckboxHeader(int index);
    void updateAddButtonState(const QList<DETAIL_SECTION> &sections, int section, int countBeforeCustomFields,
                              bool beforeStart);
    // Ticks the checkbox unless the field's data is "0", "false" or empty.
    void updateCheckboxSelection(int section, int countBeforeCustomFields);
    bool isAddButtonSelected() const;
    void setAddButtonSelected(bool selected);

    // The title with the header's letter spacing.
    void setTitle(const QString &title);
    void setButtonImage(const QString &name, const QColor &tint);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CustomFieldsPtr field(int index) const;
    void setFieldHeader(int index, const QString &buttonImage);
    void layoutParts();
    void showButton();
    void collapseButton();
};

} // namespace drovel
