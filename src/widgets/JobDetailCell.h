#pragma once
#include <QWidget>

class QLabel;

namespace drovel {

class CopyableLabel;

// The time and status row of the task section; also the order id and load rows.
class JobDetailCell : public QWidget {
    Q_OBJECT
public:
    explicit JobDetailCell(QWidget *parent = nullptr);

    QLabel *icon = nullptr;
    QString iconName;
    // Offers a copy menu on a long press.
    CopyableLabel *detailLabel = nullptr;
    QLabel *jobStatus = nullptr;
    QWidget *line = nullptr;

    void setIcon(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
