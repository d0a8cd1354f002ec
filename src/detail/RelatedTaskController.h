#pragma once
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <optional>

namespace drovel {

class DetailController;

// The tasks of a pickup-and-delivery group larger than a pair, over a blurred detail screen: a
// chosen row becomes the selected task and the detail screen underneath reloads for it. A long
// press on a row peeks at the task; letting go of it picks it.
class RelatedTaskController : public kit::ViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("RelatedTaskController");
    explicit RelatedTaskController(QObject *parent = nullptr);

    QPointer<kit::TableView> relatedTaskTable;
    double relatedTaskTableLeading = 15;
    double relatedTaskTableTrailing = 15;
    QPointer<navigationBar> navigation;
    TaskDataModel taskDataModel;
    QList<TaskPtr> relatedTaskArray;

    virtual void setUpTableView();
    void setUpNavigationBar();
    void backAction() override;

    // A long press peeks at a row (lifted, nothing chosen yet); letting go picks its task, a press
    // that slides away chooses nothing.
    void peekRow(const kit::IndexPath &path);
    void commitPeek();
    void cancelPeek();
    std::optional<kit::IndexPath> peekedRow() const { return m_peeked; }
    void didReceiveMemoryWarning();

    // ---- Table ----
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForHeader(kit::TableView &table, int section) override;
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;
    void didHighlightRow(const kit::IndexPath &path);
    void didUnhighlightRow(const kit::IndexPath &path);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    // Closes the list; the detail screen underneath rebuilds itself for the selected task.
    void closeAndReload();
    void installPeek(QWidget *cell, const kit::IndexPath &path);
    std::optional<kit::IndexPath> m_peeked;
};

} // namespace drovel
