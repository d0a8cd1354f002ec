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
// checkbox by the section's kind), a required marker and a green tick. Its setters read the task
// in currentTask.
class DetailHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit DetailHeaderView(QWidget *parent = nullptr);

    QLabel *headerLabel = nullptr;
    QPushButton *addButton = nullptr;
    QLabel *requiredLabel = nullptr;
    QPointer<QLabel> imgViewGreenTick;
    double buttonWidthConstraint = 35;
    double defaultButtonWidth = 35;
    TaskPtr currentTask;
    QPointer<DetailModel> model;
    // The bundle image the add button shows (for its normal state), "" for none.
    QString addButtonImage;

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

    // The title with the header's letter spacing.
    void setTitle(const QString &title);
    void setButtonImage(const QString &name, const QColor &tint);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CustomFieldsPtr field(int index) const;
    void layoutParts();
};

} // namespace drovel
