#pragma once
#include <QWidget>

class QLabel;

namespace drovel {

// The time and status row of the task section; also the order id and load rows.
class JobDetailCell : public QWidget {
    Q_OBJECT
public:
    explicit JobDetailCell(QWidget *parent = nullptr);

    QLabel *icon = nullptr;
    QString iconName;
    QLabel *detailLabel = nullptr;
    QLabel *jobStatus = nullptr;

    void setIcon(const QString &name);
};

} // namespace drovel
