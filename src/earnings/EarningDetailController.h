#pragma once
#include "earnings/EarningModel.h"
#include "model/FORMULA_FIELDS.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <optional>

namespace drovel {

// How one task's earning is made up: the task's row over its breakdown lines. Opened for a task of
// the week it asks for the task's report each time it shows; opened by the completed-task summary it
// shows the earnings or pricing lines it was given.
class EarningDetailController : public kit::ViewController,
                                public kit::TableViewDataSource,
                                public kit::TableViewDelegate,
                                public NavigationDelegate {
    Q_OBJECT
    Q_PROPERTY(bool forCompletedTask MEMBER forCompletedTask)
    Q_PROPERTY(bool forEarningDetails MEMBER forEarningDetails)
    Q_PROPERTY(QList<drovel::FormulaFieldsPtr> formulaFields MEMBER formulaFields)
public:
    static inline const QString identifier = QStringLiteral("EarningDetailController");
    explicit EarningDetailController(QObject *parent = nullptr);

    QPointer<kit::TableView> earningDetailTable;
    double tableTop = 80;
    double tableTrailing = 5;
    double tableLeading = 5;
    std::optional<WEEK_JOBS> taskJob;
    QList<FormulaFieldsPtr> formulaFields;
    EarningModel model;
    static constexpr double sectionHeaderHeight = 36;
    bool forCompletedTask = false;
    bool forEarningDetails = true;
    static constexpr double increasedConraintForIpad = 50;
    QPointer<navigationBar> navigation;

    virtual void adjustForDevice();
    virtual void setUpTable();
    virtual void fetchJobReport();
    virtual void showSessionExpiredAlert(const QString &message);
    virtual void updateEmptyState();
    void setUpNavigationBar();
    void onFleetJobReportResponse(bool success, const QJsonObject &reply);
    void handleJobReportReply(bool success, const QJsonObject &reply);
    QWidget *makeNoDataView(const QRect &frame);
    QWidget *makeSectionHeader(int section);
    QWidget *configureCell(kit::TableView &table, const kit::IndexPath &path);
    // The title: the task's id, or the agent's task word and "Completed".
    QString titleText() const;

    void backAction() override;
    int numberOfSections(kit::TableView &) override { return 2; }
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override { return configureCell(table, path); }
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    double heightForHeader(kit::TableView &table, int section) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &, int) override { return 10; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutContent() override;
};

} // namespace drovel
