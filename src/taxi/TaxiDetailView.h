#pragma once
#include "model/TasksAssignedToDate.h"
#include "notify/OpenTokModel.h"

#include "kit/chat/ChatKitTypes.h"
#include "kit/ui/TableView.h"

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;

namespace drovel {

class TaxiModel;
class TaxiViewDelegate;
class UserDetailCell;

// The ride screen's bottom sheet: one row per fact of the ride (job, customer, pickup and, once
// started, destination). Every tap goes to the ride screen, except the video call, whose session the
// sheet asks for itself. Nib "TaxiDetailView".
class TaxiDetailView : public QWidget,
                       public kit::TableViewDataSource,
                       public kit::TableViewDelegate,
                       public kit::MurmoDelegate {
    Q_OBJECT
public:
    explicit TaxiDetailView(QWidget *parent = nullptr);
    ~TaxiDetailView() override;

    kit::TableView *detailsTable = nullptr;
    QPushButton *slideButton = nullptr;
    std::function<void(int)> getPeerToPeerChatUnreadCount;
    std::shared_ptr<TaxiModel> model;
    TaxiViewDelegate *delegate = nullptr;
    // True while the sheet is lowered: the job row is then the compact task-list row.
    bool showListCell = false;
    OpenTokModelPtr openTokModel;
    static constexpr double headerHeight = 28;
    static constexpr double footerHeight = 15;

    void setUpTable();

    // Actions.
    void slideAction();
    void tappedOnMapNavigation();
    void callAction(int tag);
    void showMessageController();
    void showVideoController();
    void onOpentokSessionResponse(bool succeeded, const QJsonObject &reply);

    // Table.
    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForHeader(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &table, int section) override;
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;

    // Chat kit: the unread count of the customer's chat (-1: unknown, ignored).
    void peerChatUnreadCountChanged(const QString &uniqueChatId, int count) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *jobRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task);
    QWidget *userRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task);
    QWidget *locationRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task);
    QWidget *destinationRow(kit::TableView &table, const kit::IndexPath &path);
    void linkUnreadBadge(UserDetailCell *cell);
};

} // namespace drovel
