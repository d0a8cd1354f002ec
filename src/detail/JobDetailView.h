#pragma once
#include "attachments/ImageTableDelegate.h"
#include "attachments/SaveAudioDelegate.h"
#include "detail/JobDescriptionDelegate.h"
#include "fields/CustomFieldDelegate.h"
#include "fields/NotesDelegate.h"
#include "widgets/KeyboardToolbar.h"
#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"

#include "kit/location/Location.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/TableView.h"

#include <QFont>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;

namespace drovel {

class DetailModel;
class JobDetailsDelegate;
class NotesCell;
class OfflineDataModel;
class SignatureDelegate;

// The sheet over the task's map: the detail table fed by the detail model, the slide button, and
// the keyboard bar used while a field is edited. It decides row, header and footer heights, makes
// and wires the headers, opens and closes checklists and ticks their items. Loaded from the nib
// "JobDetailView".
class JobDetailView : public QWidget,
                      public kit::TableViewDataSource,
                      public kit::TableViewDelegate,
                      public ImageTableDelegate,
                      public JobDescriptionDelegate,
                      public SaveAudioDelegate,
                      public CustomFieldDelegate,
                      public NotesDelegate,
                      public KeyboardDelegate {
    Q_OBJECT
public:
    static constexpr double defaultStackViewHeight = 40;
    static constexpr double footerHeight = 15;
    // Sizes that hide a header or footer.
    static constexpr double hiddenHeight = 0.01;
    // What a row of automatic height takes until its cell says otherwise.
    static constexpr double automaticRowEstimate = 56;

    explicit JobDetailView(QWidget *parent = nullptr);
    ~JobDetailView() override;

    kit::TableView *detailsTable = nullptr;
    QPushButton *slideButton = nullptr;
    double bottomConstraintOfDetailTable = 70;
    JobDetailsDelegate *delegate = nullptr;
    SignatureDelegate *audioDelegate = nullptr;
    QPointer<DetailModel> model;
    std::optional<kit::IndexPath> currentIndexPath;
    KeyboardToolbar *keyboardToolbar = nullptr;
    // The owner's offline store, for the sync a tapped field waits for.
    OfflineDataModel *offlineModel = nullptr;
    double headerHeight = 40;
    double normalHeaderHeight = 20;
    int currentSection = -1;
    TaskPtr currentTask;

    void setUpTable();
    // Places the table again after bottomConstraintOfDetailTable changed.
    void layoutTable();
    bool isSectionInRange(int section) const;
    void sendChecklistUpdate(int fieldIndex, int row);
    // Opens or closes the checklist of the header with this tag (the field's index).
    void checklistHeaderTapAction(int tag);

    // The headers' actions, each with its button's (or header's) tag.
    void slideAction();
    void notesHeaderAction();
    void barcodeHeaderAction();
    void signatureHeaderAction();
    void customSignatureHeaderAction(int tag);
    void audioHeaderAction(int tag);
    void imageHeaderAction(int tag);
    void documentHeaderAction(int tag);
    void checkboxHeaderAction(QPushButton *sender);
    void tableHeaderAction(int tag);
    void viewInvoiceAction();
    void earningAction();
    void multipleBarcodeHeaderAction(int tag);
    void barcodeVerificationHeaderAction(int tag);

    void showItem(ImageType type, int itemIndex, int fieldIndex) override;
    void deleteTaskImage(int itemIndex) override;
    void deleteItem(int itemIndex, int fieldIndex, ImageType type) override;
    void expiryDateTapped(int) override {}
    void didTapReferenceImage(int index) override;
    void audioRecordingDiscarded(int sectionIndex) override;
    void audioRecordingSaved(const QUrl &fileURL, int sectionIndex) override;

    // Typing into the table: which fields open for the keyboard and which open a picker or a link
    // instead, saving on the way out, and the toolbar's previous / next / done.
    bool customFieldShouldBeginEditing(FieldTextView &textView) override;
    bool customFieldShouldEndEditing(FieldTextView &textView) override;
    void customFieldEditButtonTapped(CellButton &button) override;
    void customFieldTextNeedsHeight(const QString &text) override;
    void notesTextChanged(const QString &text, int section, int tag) override;
    void notesDidEndEditing(int tag, int section) override;
    void notesWillBeginEditing(FieldTextView &textView, int section) override;
    void notesWillBeginEditingEmpty(FieldTextView &textView, int section) override;
    void doneTapped() override { endEditing(); }
    void moveToNextField(QWidget *current) override;
    void moveToPreviousField(QWidget *current) override;
    // Starts a pass of the offline store's task changes.
    void uploadUnsyncTask();
    void endEditing();
    // Puts the cursor in the first section from start towards end (end excluded) that takes it.
    void focusInputSection(int start, int end, int step);

    // Heights as the table asks for them; hidden ones are hiddenHeight, automatic ones -1.
    double rowHeight(const kit::IndexPath &path) const;
    double sectionHeaderHeight(int section) const;
    double sectionFooterHeight(int section) const;
    // The header height of a custom field's title: one line, up to 58 points of text, or capped.
    double titleHeaderHeight(const QString &title) const;

    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &, const kit::IndexPath &path) override { return rowHeight(path); }
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    double heightForHeader(kit::TableView &, int section) override { return sectionHeaderHeight(section); }
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &, int section) override { return sectionFooterHeight(section); }
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;

    // The history entry of a blank note or barcode row: the agent and where it stands.
    static QJsonObject blankEntry(bool note, qint64 fleetId, const std::optional<kit::Location> &here);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CustomFieldsPtr fieldOf(int section) const;
    // A blank note or barcode row, opened for typing.
    void addBlankEntry(bool note);
    void openSignature(ImageType type, int index);
    void wire(QPushButton *button, std::function<void()> action);
    int customStart() const;
    // Entry helpers.
    bool followsLinkOrEdits(FieldTextView &textView, const CustomFields &field, int section);
    bool openLink(const CustomFields &field, const QString &text, int tag);
    bool isOpenForEditing(const CustomFields &field) const;
    void focusNotesRow(int section, int row);
    std::optional<int> firstSectionOf(DETAIL_SECTION kind) const;
    DETAIL_SECTION notesKindFor(int sectionTag) const;
    void rememberEditedRow(FieldTextView &textView, int sectionTag);
    QFont m_titleFont;
};

} // namespace drovel
