#pragma once
#include "state/JobStatus.h"
#include "widgets/ReasonUpdation.h"
#include "state/StatusType.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <variant>

namespace drovel {

class StatusViewClear;

// The pop-up a task screen lays over itself for a status change: the statuses the agent may switch
// the task to, or the reasons for a failure or cancellation ending with "Other", a free-text reason.
// It never talks to the platform: the choice goes back through StatusViewClear. Everything is set
// before its view loads.
class ChangeStatusViewController : public kit::ViewController,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate,
                                   public ReasonUpdation {
    Q_OBJECT
public:
    explicit ChangeStatusViewController(QObject *parent = nullptr);
    ~ChangeStatusViewController() override;

    static constexpr double kRowHeight = 35;
    static constexpr double widthForStatusListTable = 280;
    static constexpr double widthForStatusLabel = 140;
    static constexpr double keyboardGap = 45.5;

    // The rows of the first section: statuses, or reason texts.
    using Row = std::variant<JobStatus, QString>;
    QList<Row> statuses;
    const QList<JobStatus> jobStatus{JobStatus::unAssigned, JobStatus::assigned,   JobStatus::accepted,
                                     JobStatus::started,    JobStatus::inprogress, JobStatus::successful,
                                     JobStatus::failed,     JobStatus::declined,   JobStatus::canceled};
    QStringList cancelReasons;
    // The status list: the selected status; the reason list: the selected row.
    std::optional<std::variant<JobStatus, int>> selectedStatus;
    QList<StatusType> statusType{StatusType::jobStatusType};
    QString headingLabelText;
    StatusViewClear *statusViewClear = nullptr;
    bool showSubmitCancelButton = false;
    qint64 selectedJobStatus = 0;
    QString selectedReason;
    QString anotherReason;
    bool isFromSlider = false;
    // Told first when the agent submits or cancels: a question left without either is unanswered.
    std::function<void()> answered;
    // The task the status list is for.
    std::optional<qint64> jobId;
    double tableHeight = 0;

    QPointer<QWidget> mainView;
    QPointer<QWidget> containerView;
    QPointer<QLabel> headingLabel;
    QPointer<QPushButton> cancelButton;
    QPointer<QPushButton> submitButton;
    QPointer<kit::TableView> statusListTableView;
    QPointer<QWidget> statusListTableBottomLine;
    double statusListTableViewHeight = 0;
    double statusListTableViewBottomSpace = keyboardGap;
    double layoutWidthForWorkField = widthForStatusListTable;

    // The sum of the reason rows' heights.
    double tableContentHeight() const;
    // A reason's row: 52.5 when its text needs more than one row's height at the label's width.
    double reasonRowHeight(const QString &reason) const;
    void loadStatuses();
    void updateSubmitButton();
    bool isSubmitEnabled() const;

    // Actions.
    void cancelAction();
    void submitButtonAction();
    void tapped();
    void keyboardWillShow(double keyboardHeight);
    void keyboardWillHide();

    // ReasonUpdation
    void updateReason(const QString &reason) override;

    // Table
    int numberOfSections(kit::TableView &) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;
    void didDeselectRow(kit::TableView &table, const kit::IndexPath &path) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpViews();
    void setUpTableView();
    void setTableHeight(double height);
    void scrollToLastSection();
    bool m_submitEnabled = true;
};

} // namespace drovel
