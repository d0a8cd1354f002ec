#pragma once
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"

#include "kit/ui/IndexPath.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QWidget;

namespace kit {
class TableView;
}

namespace drovel {

class DetailHeaderView;
class NotesCell;
class NotesModelDelegate;
class OpenTokModel;
class UserDetailCell;

// The model behind the task-detail table: which sections the open task shows and in which order,
// how many rows each has, the cells and headers, and the actions of the rows (calls, navigation,
// notes, barcodes, custom-field checks and replies). One per detail screen; main thread only.
//
// Section number = countBeforeCustomFields + the field's index in the task's customFieldArray.
class DetailModel : public QObject {
    Q_OBJECT
public:
    explicit DetailModel(QObject *parent = nullptr);
    ~DetailModel() override;

    QList<DETAIL_SECTION> sections;
    QList<DETAIL_ROWS> detailRows;
    TaskPtr currentTask;
    QPointer<kit::TableView> detailsTable;
    NotesModelDelegate *notesDelegate = nullptr;
    std::optional<int> currentIndex;
    std::optional<int> currentSection;
    std::optional<int> countBeforeCustomFields;
    std::shared_ptr<OpenTokModel> openTokModel;
    bool showListCell = false;
    std::function<void(int)> getPeerToPeerChatUnreadCount;
    // The view that implements the cells' delegate interfaces (the detail sheet); may be absent.
    QPointer<QWidget> hostView;

    // ---- Sections and rows ----
    void setUpSections();
    int numberOfRows(int section) const;
    // The section kind of a custom field's data type in a full rebuild; absent for a type that gets
    // none.
    static std::optional<DETAIL_SECTION> sectionForDataType(const QString &dataType);
    // The custom field of a custom-field section, or null.
    CustomFieldsPtr fieldForSection(int section) const;

    // ---- Section maintenance ----
    // Inserts the sections of a conditional field's chosen children after the field's section and
    // reloads the table 0.2 s later; chosenIndex -1 only reloads.
    void reloadCustomFieldSections(std::optional<int> section, int chosenIndex);
    void insertNestedConditionalItems(const CustomFieldsPtr &field, int section);

    // ---- Cells and headers ----
    // Every cell class under its identifier, for the sheet that owns the table.
    static void registerCells(kit::TableView &table);
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path);
    void headerView(int section, DetailHeaderView *header);
    static QString timeWindowText(const TasksAssignedToDate &task);
    // The description as rich text when it holds markup (no remote resource is ever loaded), else
    // plain text.
    static QString descriptionText(const TasksAssignedToDate &task, bool *isHtml = nullptr);

    // ---- Contact and navigation ----
    void openPhone(QAbstractButton *sender);
    void showMessageControllerWithSender(QAbstractButton *sender);
    void showVideoController();
    void startVideoCall();
    void tappedOnMapNavigation();
    void enableDirectionButton();
    QPair<double, double> destinationCoordinate() const;
    void openInAppleMaps();
    void onMaskingCallResponse(QAbstractButton *sender, bool success, const QJsonObject &reply);
    void onOpenTokSessionResponse(bool success, const QJsonObject &reply);
    // Seconds the navigation button stays disabled after a tap.
    static constexpr double navigationDebounce = 0.5;

    // ---- Notes and barcodes ----
    void addNewNotesWithSender(QAbstractButton *sender);
    void addNewBarcodeWithSender(QAbstractButton *sender);
    void saveNote(int row);
    void submitBarcodeText(int row);
    void addBarcode(int row, const QString &text);
    void deleteNote(int row);
    void deleteBarcode(int row);
    void deselectNoteCell(int row);
    void markCellDone(int row);
    void setNotesAddButtonHidden(bool hidden);
    void setBarcodeAddButtonHidden(bool hidden);
    void scanBarcodeForTag(int tag);
    void scanCustomBarcodeWithSender(QAbstractButton *sender);
    std::optional<int> indexOfNote(const QString &text, const QString &creationDatetime) const;
    std::optional<int> indexOfScannedBarcode(const QString &text, const QString &creationDatetime) const;
    // Applied to the task the removal was sent for, whether or not its screen is still there.
    static void onImageDeleted(const TaskPtr &task, bool success, const QJsonObject &reply);
    // The send of an entry has ended (answered, failed or kept offline): its row stops spinning.
    void noteSendFinished(const TaskHistoryPtr &entry);
    bool isSending(const TaskHistoryPtr &entry) const { return entry && m_sending.contains(entry); }

    // ---- Custom-field checks and replies ----
    QString validateFieldValue(int index, const QString &value, const TasksAssignedToDate &task) const;
    static bool isFieldValueValid(const CustomFields &field, const QString &value);
    struct UpdateContext {
        int fieldIndex = 0;
        QString dataType;
        int rowIndex = 0;
        QString label;
        QString data;
        // The task the value was sent for; the open one when not given.
        TaskPtr task;
    };
    void onCustomFieldsUpdated(bool success, const QJsonObject &reply, const UpdateContext &context);
    // The answer settles the task the value was sent for, whether or not its screen (the model) is
    // still there; the model, while it is, draws it.
    static void answerCustomFieldUpdate(QPointer<DetailModel> model, bool success, const QJsonObject &reply,
                                        const UpdateContext &context);
    void saveCustomFieldOffline(const QString &label, const QString &data, int fieldIndex,
                                const NetworkingHelper::ConditionalData &conditional);
    static void saveCustomFieldOffline(const TaskPtr &task, NotesModelDelegate *screen, const QString &label,
                                       const QString &data, int fieldIndex,
                                       const NetworkingHelper::ConditionalData &conditional);
    // The offline payload of a conditional change (the element's value in offlineConditinalData).
    static QJsonObject conditionalOfflinePayload(const QString &label, const QString &data,
                                                 const NetworkingHelper::ConditionalData &conditional,
                                                 const QString &now);

private:
    void rewriteCustomFields(TasksAssignedToDate &task);
    // A conditional child's own chosen children, appended right after it.
    static void appendDropdownChoice(QList<CustomFieldsPtr> &list, const CustomFieldsPtr &child);
    static void appendCheckboxChoice(QList<CustomFieldsPtr> &list, const CustomFieldsPtr &child);
    void reloadTableSoon();

    QWidget *taskRowCell(kit::TableView &table, const kit::IndexPath &path);
    QWidget *userRowCell(kit::TableView &table, const kit::IndexPath &path);
    QWidget *locationRowCell(kit::TableView &table, const kit::IndexPath &path);
    QWidget *valueCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex);
    QWidget *dateCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex);
    QWidget *checklistCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex);
    QWidget *notesCell(kit::TableView &table, const kit::IndexPath &path);
    QWidget *barcodeCell(kit::TableView &table, const kit::IndexPath &path);
    QWidget *customBarcodeCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex);
    void finishBarcodeRow(NotesCell *cell, const kit::IndexPath &path, const QString &text);
    QWidget *barcodeVerificationCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex);
    QWidget *imageListCell(kit::TableView &table, const kit::IndexPath &path, DETAIL_SECTION kind, int fieldIndex);
    QWidget *audioCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex);
    bool fieldEditable(const CustomFields &field) const;
    bool statusRuleHolds(bool beforeStart) const;

    std::optional<int> sectionIndexOf(DETAIL_SECTION kind) const;
    QWidget *rowCell(DETAIL_SECTION kind, int row) const;
    void saveEntry(bool isNote, int row, const QString &text, ADDED_DETAILS_TYPE kind, const QString &created);
    void deleteEntry(bool isNote, int row);
    void setAddButtonHidden(DETAIL_SECTION kind, bool hidden);
    UserDetailCell *locationCell() const;

    // Entries whose add-task-details send is on its way (by identity).
    QList<TaskHistoryPtr> m_sending;
};

} // namespace drovel
