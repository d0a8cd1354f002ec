#pragma once
#include <QWidget>

class QLabel;

namespace drovel {

class CellButton;

// The contact row (call, message, video, unread badge) and the address row (navigation) of the
// task section.
class UserDetailCell : public QWidget {
    Q_OBJECT
public:
    explicit UserDetailCell(QWidget *parent = nullptr);

    QLabel *icon = nullptr;
    QString iconName;
    QLabel *detailLabel = nullptr;
    CellButton *actionButton = nullptr;
    CellButton *messageButton = nullptr;
    QLabel *unreadCount = nullptr;
    CellButton *videoCallButton = nullptr;
    double trainlingConstraint = 10;
    double trailingVideoConstraints = 15;

    void setIcon(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void layoutParts();
};

} // namespace drovel
