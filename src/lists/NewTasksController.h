#pragma once
#include "lists/NewTaskCell.h"
#include "widgets/AttributedText.h"
#include "widgets/TableRows.h"
#include "state/NewTasksScreen.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <functional>

namespace drovel {

// The full-screen pop-up of tasks newly offered to the agent: one section per offer, one card per
// task, each offer with its countdown, accept and decline. When the last offer is gone it closes
// and posts "jobResponse". Storyboard "Home", identifier "NewTasksController".
class NewTasksController : public kit::ViewController,
                           public NewTasksScreen,
                           public NewTaskCellDelegate,
                           public kit::TableViewDataSource,
                           public kit::TableViewDelegate {
    Q_OBJECT
public:
    explicit NewTasksController(QObject *parent = nullptr);
    ~NewTasksController() override;

    QPointer<kit::TableView> newListTable;
    QPointer<QLabel> titleLabel;
    QPointer<QToolButton> closeButton;
    int tableLeading = 16;
    int tableTrailing = 16;
    // Set by the presenter; called with "Hi" once the pop-up has gone through dismissAction.
    std::function<void(const QString &)> callback;
    static constexpr int sectionFooterHeight = 10;
    static constexpr int sectionHeaderHeight = 57;
    bool fromPush = false;
    QList<bool> forDeliveryShow;
    bool hasAcceptOrDecline = false;
    bool isTimerOn = true;

    // "jobResponse"'s user-info keys.
    static inline const QString gradientShowKey = QStringLiteral("gradientShow");
    static inline const QString hasAcceptOrDeclineKey = QStringLiteral("hasAcceptOrDecline");
    static inline const QString isTimerOnKey = QStringLiteral("isTimerOn");

    // NewTasksScreen
    void setFromPush(bool push) override { fromPush = push; }
    QList<QList<TaskPtr>> &newTaskListArray() override { return m_offers; }
    void removeExpiredTasks() override;
    void getNewTasksList() override;

    virtual void setTableConstraints();
    virtual void setupTable();
    virtual void setTitleLabel();
    virtual void updateTitle();
    virtual void dismissAction();
    virtual void acceptAction(int index);
    virtual void declineAction(int index);
    virtual void changeJobStatus(std::optional<qint64> jobId, int status, int index, std::optional<qint64> vertical,
                                 bool isOtherDate);
    virtual void showAlert(const QString &message);
    virtual void viewTaskViaId(std::optional<qint64> jobId);
    virtual void openTaxiController();

    // The offers of a "get_new_tasks" reply. An offer that is not a list of task objects, is empty,
    // or whose first task lacks its id or the date its kind is planned by, is skipped.
    static QList<QList<TaskPtr>> offersFromReply(const QJsonObject &reply);
    // Whether the offer's day (the task's date-time is the device's local time) is not today on the
    // device; an unreadable date counts as another day. Pickups, deliveries and the two kinds with
    // both times only.
    static bool isOtherDate(const TasksAssignedToDate &task);
    // The header over the section, empty for none.
    QString headerTitle(int section) const;

    void onOfferCountdownFinished(const QString &jobId) override;

    DROVEL_TABLE_SECTIONS
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &, int) override { return sectionFooterHeight; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutContent() override;

private:
    // The session's offers asked anew, with the overlay up while they come when showingOverlay.
    void askForOffers(bool showingOverlay);
    // What a card shows, worked out once for both the card on screen and the measuring one.
    struct CardContent {
        AttributedText first;
        AttributedText second;
        QString distance;
        std::optional<AttributedText> metadata;
        bool taskView = false;
        bool hasMeta = false;
    };

    bool startAction(int index);
    CardContent cardContent(const TasksAssignedToDate &task, const kit::IndexPath &path) const;
    void fillCard(NewTaskCell &cell, const kit::IndexPath &path, bool live);
    void showCard(NewTaskCell &cell, const kit::IndexPath &path, const CardContent &content, bool live);
    double measureCard(int width, const kit::IndexPath &path, const std::optional<CardContent> &content);
    bool sizingControlsHidden(const kit::IndexPath &path) const;
    void rebuildDeliveryFlags();
    void takeOfferOut(int index);
    void showOffline();
    void showInsufficientData();

    QList<QList<TaskPtr>> m_offers;
    std::unique_ptr<NewTaskCell> m_sizingCell;
    QHash<QString, double> m_cardHeights;
};

} // namespace drovel
