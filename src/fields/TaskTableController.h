#pragma once
#include "fields/TaskTableButton.h"
#include "location/AddressDelegate.h"
#include "model/TasksAssignedToDate.h"
#include "state/TaskTableScreen.h"
#include "store/TableFieldChanges.h"
#include "net/NoInternetConnectionView.h"
#include "widgets/TemplateControllerDelegate.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonValue>
#include <QPointer>
#include <functional>
#include <optional>

namespace kit {
class ActivityIndicatorView;
struct Notification;
} // namespace kit

namespace drovel {

class CellButton;
class CustomFields;
class FieldTextView;
class TaskTableCell;
class TaskTableData;
class TemplateController;

// The modal screen of one "Table" custom field: each table row is a section whose lines are the
// columns other than the status column, with a status bar under it when the table has a status
// column. Edit mode changes values; leaving it checks the table, writes the edits into the field and
// sends the table. Row statuses and table edits go to the platform, or, offline with caching, into
// the stored task for the offline sync. In task-edit mode (the point form) nothing is sent.
// Storyboard "Home", identifier "TaskTableController".
class TaskTableController : public kit::ViewController,
                            public kit::TableViewDataSource,
                            public kit::TableViewDelegate,
                            public NavigationDelegate,
                            public NoInternetConnectionDelegate,
                            public TaskTableButtonDelegate,
                            public TemplateControllerDelegate,
                            public AddressDelegate,
                            public TaskTableScreen {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("TaskTableController");
    static constexpr double rowHeight = 60;
    static constexpr double pickerDelay = 0.5;
    // The bar's colour and the filled line's underline.
    static const QColor barColor;
    static const QColor filledUnderline;

    explicit TaskTableController(QObject *parent = nullptr);
    ~TaskTableController() override;

    // ---- Set by the presenter ----
    // The `value` of the task's arrived rule.
    std::optional<qint64> appOptionalField;
    // Read-only: the task is successful, failed, declined or canceled. Unset offers nothing.
    std::optional<bool> taskStatus;
    std::optional<qint64> jobStatus;
    // The field's index in the task's custom fields.
    std::optional<int> selectedIndex;
    std::optional<qint64> jobId;
    // The task whose field is shown: the selected task, or the point form's own.
    TaskPtr currentTask;
    bool forEditTask = false;
    // Called after an edit of the table was accepted or stored.
    std::function<void()> closureReloadTbl;
    void showTableField(int fieldIndex, qint64 jobId, std::optional<qint64> jobStatus,
                        std::optional<qint64> arrivedValue, bool readOnly, std::function<void()> reload) override
    {
        selectedIndex = fieldIndex;
        this->jobId = jobId;
        this->jobStatus = jobStatus;
        appOptionalField = arrivedValue;
        taskStatus = readOnly;
        closureReloadTbl = std::move(reload);
    }

    // ---- State ----
    bool firstTimeRun = false;
    double rowHeightForFooter = 48;
    QPointer<NoInternetConnectionView> internetToast;
    QPointer<navigationBar> navigation;
    bool madeChanges = false;
    QPointer<TemplateController> drowDownWithSearch;
    QPointer<kit::TableView> taskTable;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    // The table's distance from the bottom: the keyboard's height + 20 while it shows.
    double bottomConstraint = 0;

    // The field and its table; null when the task, the index or the table is missing.
    CustomFields *field() const;
    TaskTableData *table() const;
    // Line position -> column index, around the status column.
    int columnForLine(int position) const;
    bool isEditMode() const;

    // ---- The screen ----
    void setUpNavigationBar();
    bool canEditTable() const;
    bool showsRowButtons(int section) const;
    void rebuildTableData();
    void backAction() override;
    void editAction();
    void showNoDataView();
    void showNoInternetView();
    void removeInternetToast() override;
    void backgroundTouch();

    // ---- Lines and their actions ----
    void configureTextCell(TaskTableCell &cell, const kit::IndexPath &path, bool dropDown);
    void configureNumberCell(TaskTableCell &cell, const kit::IndexPath &path);
    void configurePhoneCell(TaskTableCell &cell, const kit::IndexPath &path);
    void configureLocationCell(TaskTableCell &cell, const kit::IndexPath &path);
    void openDropDown(CellButton *sender);
    void openPhone(CellButton *sender);
    void navigationButtonAction(CellButton *sender);
    bool textViewShouldBeginEditing(FieldTextView &textView);
    void textViewDidChange(FieldTextView &textView);
    void textViewDidEndEditing(FieldTextView &textView);
    void presentDropDownPicker(int tag);
    void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 typeForCountryOrCurreny,
                       int index) override;
    void didPickAddress(const QGeoCoordinate &location, const QString &address, int tag) override;
    void keyboardWillShow(const kit::Notification &notification);
    void keyboardWillHide(const kit::Notification &notification);

    // ---- Checks and requests ----
    bool validateRows();
    void applyRowEdits();
    void changeRowStatus(int row, int status, TaskTableButton *bar, int tag) override;
    void editRow();

    // ---- Table view ----
    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForHeader(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &table, int section) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    // A value as lines and the check read it: a text unchanged, a number in decimals, else empty.
    static QString lineText(const QJsonValue &value);
    // The column definition of a line's column, and a line's value.
    QJsonObject columnAt(int column) const;
    QJsonValue lineValue(int section, int position) const;
    void setLineValue(int section, int position, const QJsonValue &value);
    TaskTableCell *visibleLine(int tag) const;
    void observeKeyboard();
    void stopObservingKeyboard();
    void colourUnderline(TaskTableCell &cell, const QString &text);
    TableFieldChanges::Target changeTarget() const;
    void onStatusUpdateResponse(TableFieldChanges::Outcome outcome, const QJsonObject &reply, int row, int status,
                                QPointer<TaskTableButton> bar, int tag);
    // A reply's "message", else the generic failure text; not for a 101, which signs the agent out.
    void showReplyFailure(const QJsonObject &reply);
    int storedRowStatus(int row) const;
};

} // namespace drovel
