#pragma once
#include "widgets/AttributedText.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

namespace drovel {

class NotificationDataObject;

// The notifications the platform has sent the agent, one row each, loaded again every time the
// screen comes on, with pull-to-refresh and a clear-all. The list itself lives in
// NetworkingHelper::allNotificationDataArray; the screen empties it when it closes.
// Opened by identifier from the storyboard "Home" and presented modally; it needs a signed-in agent.
class AllNotificationsController : public kit::ViewController,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate,
                                   public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("AllNotificationsController");
    static constexpr double defaultLeadingAndTrailingForNotificationTable = 5;
    static constexpr double defaultTopForNotificationTable = 70;

    explicit AllNotificationsController(QObject *parent = nullptr);
    ~AllNotificationsController() override;

    QPointer<kit::TableView> notificationTable;
    double notificationTableTrailing = defaultLeadingAndTrailingForNotificationTable;
    double notificationTableLEading = defaultLeadingAndTrailingForNotificationTable;
    double notificationTableTop = defaultTopForNotificationTable;
    QPointer<kit::RefreshControl> refreshControl;
    QPointer<navigationBar> navigation;
    // What the table shows behind its rows: the loader while the first load runs, the empty view
    // once the list is empty, nothing while it has rows.
    QWidget *tableBackgroundView() const { return m_background; }

    virtual void adjustLayoutForDevice();
    virtual void setUpTable();
    virtual void getAllNotification();
    // 0 clears every notification; the screen itself only ever asks for that.
    virtual void clearNotification(qint64 jobId);
    virtual void reloadList();
    // The session ended: "OK" signs the agent out.
    virtual void showAlert(const QString &message);
    void setUpNavigationBar();
    void HandleRefresh();
    // The bar's "Clear": the clear-all sheet.
    void editAction();
    void backAction() override;

    // The row's two lines, from one entry.
    static AttributedText firstLine(const NotificationDataObject &entry);
    static AttributedText secondLine(const NotificationDataObject &entry);

    // kit::TableViewDataSource and kit::TableViewDelegate.
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    double heightForHeader(kit::TableView &table, int section) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    void setTableBackgroundView(QWidget *view);
    void showEmptyView();
    // The screen's side of the list's answer; `kept` says whether the session took a list from it.
    void handleListReply(bool success, const QJsonObject &reply, bool kept);
    // The screen's side of a clear's answer.
    void handleClearReply(qint64 jobId, bool success, const QJsonObject &reply);

    QPointer<QWidget> m_background;
    QPointer<QWidget> m_blur;
};

} // namespace drovel
