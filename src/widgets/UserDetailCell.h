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

    // Patterned strips above and below the icon and a small dot, for the fillers that join rows.
    QWidget *bottomPattern = nullptr;
    QWidget *dot = nullptr;
    QWidget *topPattern = nullptr;
    CellButton *actionButton = nullptr;
    QLabel *icon = nullptr;
    QString iconName;
    QLabel *detailLabel = nullptr;
    QWidget *line = nullptr;
    CellButton *messageButton = nullptr;
    QLabel *unreadCount = nullptr;
    double trailingVideoConstraints = 15;
    CellButton *videoCallButton = nullptr;
    double trainlingConstraint = 10;
    // The only values the fillers give the two trailing spaces.
    static constexpr double trailingConstraintWithBothButtons = 55;
    static constexpr double trailingConstraintWithSingleButton = 10;
    static constexpr double trailingConstraintWithVideoButton = 66;
    static constexpr double trailingConstraintWithoutVideoButton = 15;

    void setIcon(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void layoutParts();
};

} // namespace drovel
