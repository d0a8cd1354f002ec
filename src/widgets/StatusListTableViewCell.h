#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace drovel {

// One radio-button row of the change-status pop-up. The pickup/delivery badge it carries is never
// shown here.
class StatusListTableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit StatusListTableViewCell(QWidget *parent = nullptr);

    QPointer<QLabel> statusLabel;
    QPointer<QLabel> selectImage;
    QPointer<QWidget> pndOuterView;
    QPointer<QLabel> pOrDLabel;
    double widthOfPNDOuterView = -5;
    static constexpr double defaultValueOfPNDOuterViewWidth = 30;
    bool isImageSelected = false;

    // "radio_selected" when isImageSelected holds, else "radio", tinted grey.
    void configureRadio();
    // The status list shows the radio on the selected row only.
    void setRadioVisible(bool visible);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
