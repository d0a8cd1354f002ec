#pragma once
#include "widgets/TableRows.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

namespace drovel {

// What an item of a task's overflow menu does.
enum class EditType { editTask = 0, relatedTask = 1, exportTask = 2, changeStatus = 3 };
// The item of a raw value; none outside 0-3.
std::optional<EditType> editTypeFromRaw(qint64 raw);

// One row of the overflow menu: its text and a hairline under it.
class EditOptionTableViewCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("EditOptionTableViewCell");
    explicit EditOptionTableViewCell(QWidget *parent = nullptr);

    QPointer<QLabel> optionLabel;
    QPointer<QWidget> bottomLineView;
    // Gives the row its label, in the menu's font and colour.
    void setOptionLabel(QLabel *label);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The drop-down list a task screen opens from its bar's dots. Rows and their texts are set together
// before it opens; a tap outside the list closes it.
class TaskEditDropDownViewController : public kit::ViewController,
                                       public kit::TableViewDataSource,
                                       public kit::TableViewDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("TaskEditDropDownViewController");
    explicit TaskEditDropDownViewController(QObject *parent = nullptr);

    static constexpr double kRowHeight = 40;
    QString dynamicTitle;
    QList<EditType> menuItems;
    std::function<void(EditType)> dropdownActionCallback;
    double tableTop = 0;
    double tableTrailing = 0;
    double tableWidth = 0;
    bool isTopArrowHidden = true;
    QStringList menuCellText;
    QPointer<QWidget> recognizerView;
    QPointer<kit::TableView> editDropdownTableView;
    QPointer<QLabel> topRightArrow;
    // The list's place: its height, top, width and trailing space.
    double dropDownHeightConstraint = 0;
    double topConstraint = 8;
    double editDropDownTableViewWidth = 200;
    double editDropdownTrailing = 10;
    bool isIpadAllTaskEnable = false;
    double dropdownTrailing = 0;

    // Sets both lists at once, so row i always shows text i and reports item i.
    void setMenu(const QList<EditType> &items, const QStringList &texts);
    virtual void applyLayoutOverrides();
    virtual void setTableWidthForDevice();
    void dismissDropdown();
    // The menu's height for its items, and the list reloaded when it has been made.
    void refreshHeight();

    // ---- Table ----
    DROVEL_TABLE_ROWS

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;
};

} // namespace drovel
