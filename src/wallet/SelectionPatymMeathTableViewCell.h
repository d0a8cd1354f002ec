#pragma once
#include "kit/ui/IndexPath.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

namespace drovel {

// What the payout-method row reports: change or delete tapped on the row at that index path.
class ProtocolCellDelChgAction {
public:
    virtual ~ProtocolCellDelChgAction() = default;
    virtual void didTapChange(const kit::IndexPath &path) = 0;
    virtual void didTapDelete(const kit::IndexPath &path) = 0;
};

// One row of a payout method: a check box with the title, and a bar with change and delete that the
// screen shows on the rows where it applies.
class SelectionPatymMeathTableViewCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("SelectionPatymMeathTableViewCell");
    explicit SelectionPatymMeathTableViewCell(QWidget *parent = nullptr);

    QPointer<QPushButton> btnDel;
    QPointer<QPushButton> btnChange;
    QPointer<QWidget> viewChgDelBtn;
    // Height of the background and leading space of the title; set by the screen per row.
    double viewBgHeightConstriant = 50;
    double lblLeadingConstriant = 8;
    QPointer<QWidget> bgView;
    QPointer<QPushButton> checkBoxBtn;
    QPointer<QLabel> titlelabel;
    std::optional<kit::IndexPath> indexPath;
    ProtocolCellDelChgAction *delegate = nullptr;

    // Keeps the row's index path and hides the bar until the screen shows it again.
    void configure(const kit::IndexPath &path);
    // Places the title and sizes the row after the screen changed the two constraints.
    void applyConstraints();
    void tapChange();
    void tapDel();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
