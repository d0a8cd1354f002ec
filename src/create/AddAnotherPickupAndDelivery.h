#pragma once
#include "kit/ui/ImageView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace drovel {

// The row under the listed points that adds another one: a dotted connector above and below, a
// round plus and its text.
class AddAnotherPickupAndDelivery : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("AddAnotherPickupAndDelivery");
    explicit AddAnotherPickupAndDelivery(QWidget *parent = nullptr);

    QPointer<QLabel> addAnotherTaskLabel;
    QPointer<kit::ImageView> addIcon;
    QPointer<QWidget> topView;
    QPointer<QWidget> bottomView;
    QPointer<QPushButton> borderOfAddButton;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
